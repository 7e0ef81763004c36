#pragma once
// Splits a command-line text into arguments: blanks separate them, and an
// argument that starts with a double quote runs to a double quote followed by
// a blank or the end of the text (quotes inside it stay). A quote that is
// never closed runs to the end. Argument 0 is the program path.

#include <functional>
#include <string>
#include <vector>

class CCommandLineSplitter {
 public:
  explicit CCommandLineSplitter(const std::string& commandLine);
  int GetCount() const { return static_cast<int>(m_args.size()); }
  const std::string& operator[](int index) const { return m_args[static_cast<std::size_t>(index)]; }
  const std::vector<std::string>& Arguments() const { return m_args; }

 private:
  std::vector<std::string> m_args;
};

// How the program reads the arguments after the program path. It has no
// options a user gives: "--" ends the options, and every argument after it
// names a file, whatever it starts with. Before it, an argument that starts
// with '-' ("-" alone too) names a file when namesFile says so, and is an
// unknown option otherwise. Empty arguments are passed over; every other
// argument names a file.
enum class ARGUMENT_KIND { File, UnknownOption };
struct COMMAND_ARGUMENT {
  ARGUMENT_KIND kind;
  std::string text;
  bool operator==(const COMMAND_ARGUMENT&) const = default;
};
std::vector<COMMAND_ARGUMENT> ClassifyArguments(const std::vector<std::string>& args,
                                                const std::function<bool(const std::string&)>& namesFile);
// namesFile for the current folder: true when an entry of that name is
// there, or when it cannot be looked up for another reason than its absence
// (opening it then tells the user why).
bool NamesAFile(const std::string& name);
