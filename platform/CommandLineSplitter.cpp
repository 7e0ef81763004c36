/*
 * Splits a command line into arguments and sorts them into files and unknown options. Blanks
 * separate arguments, and a leading quote opens one that may hold blanks. ClassifyArguments can
 * take NamesAFile as its namesFile test, so an existing file whose name starts with '-' still
 * counts as a file.
 */
#include "platform/CommandLineSplitter.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

CCommandLineSplitter::CCommandLineSplitter(const std::string& commandLine) {
  // Scanning stops at the end of the text (or an embedded NUL) in every
  // branch, also right after a closing quote at the very end.
  const std::string text = commandLine.substr(0, commandLine.find('\0'));
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (;;) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) break;
    if (text[i] == '"') {
      const std::size_t start = ++i;
      std::size_t end = n;
      for (std::size_t j = start; j < n; ++j) {
        // Only a quote followed by a blank or the end closes the argument, so the quoted text "a"b
        // c" gives the one argument a"b c.
        if (text[j] == '"' && (j + 1 == n || IsBlank(text[j + 1]))) {
          end = j;
          break;
        }
      }
      m_args.push_back(text.substr(start, end - start));
      // With no closing quote end is n, so i passes n and the next round stops.
      i = end + 2;  // past the quote and the blank after it
    } else {
      const std::size_t start = i;
      while (i < n && !IsBlank(text[i])) ++i;
      m_args.push_back(text.substr(start, i - start));
      ++i;
    }
  }
}

std::vector<COMMAND_ARGUMENT> ClassifyArguments(const std::vector<std::string>& args,
                                                const std::function<bool(const std::string&)>& namesFile) {
  std::vector<COMMAND_ARGUMENT> out;
  bool options = true;
  for (const std::string& arg : args) {
    // Empty arguments, such as a pair of quotes, are dropped.
    if (arg.empty()) continue;
    if (options && arg == "--") {
      options = false;
    } else if (options && arg[0] == '-' && !(namesFile && namesFile(arg))) {
      out.push_back({ARGUMENT_KIND::UnknownOption, arg});
    } else {
      out.push_back({ARGUMENT_KIND::File, arg});
    }
  }
  return out;
}

bool NamesAFile(const std::string& name) {
  struct stat st {};
  // Any failure other than a missing path still counts as naming a file, so a name that cannot be
  // checked is not refused as an option.
  return lstat(name.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}
