// The program's entry: the single-instance hand-over runs before the toolkit
// starts, so a later start forwards its command line and ends without ever
// opening the display.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/strconv.h>

#include "app/PictoravellApp.h"
#include "platform/InstanceChannel.h"

wxIMPLEMENT_APP_NO_MAIN(CPictoravellApp);

namespace {

// How long a later start waits quietly for the running copy to take its line
// and handle it before it says that it waits (it goes on waiting for as long
// as the running copy lives: a modal dialog there holds the line back, and
// opening many files takes its time). $PICTORAVELL_FORWARD_NOTICE_MS sets
// another bound.
constexpr int kForwardNoticeMs = 5000;

int ForwardNoticeMs() {
  if (const char* ms = std::getenv("PICTORAVELL_FORWARD_NOTICE_MS"); ms && std::atoi(ms) > 0) return std::atoi(ms);
  return kForwardNoticeMs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const std::string name = DefaultInstanceName();
  auto channel = std::make_unique<CInstanceChannel>();
  if (!channel->Open(name)) {
    channel.reset();  // no channel: run on our own
  } else {
    for (int attempt = 0; channel && !channel->IsFirstInstance(); ++attempt) {
      std::vector<std::string> dropped;
      std::string line = BuildForwardedCommandLine(args, &dropped);
      // A line the block cannot carry goes by a file of names, which the
      // running copy reads and removes.
      std::string namesFile;
      if (!dropped.empty()) {
        const std::vector<std::string> prepared = PrepareForwardedArguments(args);
        std::string error;
        if (channel->WriteForwardedNames(std::vector<std::string>(prepared.begin() + 1, prepared.end()), namesFile,
                                         error)) {
          line = BuildNamesCommandLine(args[0], namesFile);
        } else {
          for (const auto& arg : dropped)
            std::fprintf(stderr, "pictoravell: %s is not passed on to the running copy: %s\n", arg.c_str(),
                         error.c_str());
        }
      }
      bool told = false;
      const auto keepWaiting = [&] {
        // Said once, with what the running copy says it is doing.
        if (!told) {
          const std::string doing = DescribeInstanceActivity(channel->GetActivity());
          std::fprintf(stderr, "pictoravell: the running copy has not answered yet%s; waiting for it\n",
                       doing.empty() ? "" : (" (" + doing + ")").c_str());
        }
        told = true;
        return true;
      };
      CInstanceChannel::ForwardResult result = channel->Forward(line, ForwardNoticeMs(), keepWaiting);
      // What the running copy took it removes itself; a file of names it
      // never took is removed here.
      if (!namesFile.empty() && result != CInstanceChannel::ForwardResult::TimedOut) unlink(namesFile.c_str());
      switch (result) {
        case CInstanceChannel::ForwardResult::Forwarded:
          return 0;
        case CInstanceChannel::ForwardResult::TimedOut:  // not while keepWaiting goes on
          std::fprintf(stderr, "pictoravell: the running copy does not answer\n");
          return 1;
        case CInstanceChannel::ForwardResult::NoWindow:
          // The running copy is closing and takes no more lines: what this
          // start was given is opened here once it has ended.
          std::fprintf(stderr, "pictoravell: the running copy is closing; waiting for it to end\n");
          if (channel->WaitForOwnerToEnd(ForwardNoticeMs(), [] { return true; }) !=
              CInstanceChannel::ForwardResult::OwnerGone) {
            channel.reset();
            break;
          }
          [[fallthrough]];
        case CInstanceChannel::ForwardResult::OwnerGone:
          // The running copy ended: become the first instance, or hand over
          // to whoever did.
          if (!channel->TakeOver() && (attempt >= 5 || !channel->Open(name))) channel.reset();
          break;
        case CInstanceChannel::ForwardResult::Failed:
          channel.reset();
          break;
      }
    }
  }
  CSingleInstanceApp::SetChannel(std::move(channel));
  CPictoravellApp::SetStartUpArguments(args);
  // The program reads its arguments by their bytes (above); the toolkit is
  // given only those it can convert, for its own options, since it warns of
  // each other one that it leaves out.
  std::vector<char*> toolkitArgs;
  for (int i = 0; i < argc; ++i)
    if (i == 0 || wxConvLocal.cMB2WC(argv[i]).data() != nullptr) toolkitArgs.push_back(argv[i]);
  int toolkitCount = static_cast<int>(toolkitArgs.size());
  toolkitArgs.push_back(nullptr);
  return wxEntry(toolkitCount, toolkitArgs.data());
}
