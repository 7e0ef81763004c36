// The program's entry: the single-instance hand-over runs before the toolkit
// starts, so a later start forwards its command line and ends without ever
// opening the display.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/PictoravellApp.h"
#include "platform/InstanceChannel.h"

wxIMPLEMENT_APP_NO_MAIN(CPictoravellApp);

namespace {

// How long a later start waits for the running copy to take its line, and
// to handle it: more for each argument it hands over (opening a document
// takes its time, more so beside many open ones).
constexpr int kForwardTimeoutMs = 60000;
constexpr int kForwardTimeoutPerArgumentMs = 1000;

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
      // running copy reads and removes; it is removed here too in case it
      // never came to that.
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
      const int timeoutMs =
          kForwardTimeoutMs + static_cast<int>(std::min<std::size_t>(args.size(), 100000)) * kForwardTimeoutPerArgumentMs;
      const CInstanceChannel::ForwardResult result = channel->Forward(line, timeoutMs);
      if (!namesFile.empty()) unlink(namesFile.c_str());
      switch (result) {
        case CInstanceChannel::ForwardResult::Forwarded:
        case CInstanceChannel::ForwardResult::NoWindow:
          return 0;
        case CInstanceChannel::ForwardResult::TimedOut:
          std::fprintf(stderr, "pictoravell: the running copy does not answer\n");
          return 1;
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
  return wxEntry(argc, argv);
}
