#pragma once
// The single-instance channel: one running copy of the program per user and
// display. A later start hands its command line to the running copy through a
// shared block and ends.
//
// The block is a POSIX shared-memory object of kInstanceBlockSize bytes with
// this layout (little-endian 32-bit integers):
//   0  process id of the first instance
//   4  attached-instance count
//   8  ready flag: 0 while the first instance starts up or handles a line
//  12  main-window field: non-zero while the first instance has a main window
//  16  forwarded command line, NUL-terminated, at most kMaxCommandLine bytes
//  2064  what the first instance is doing (InstanceActivity), for the notice
//        of a later instance that waits for it
// Beside it, a lock file held by the first instance for its whole life tells
// whether the owner is alive (the lock goes with the process, also when it
// is killed), and a second lock file lets one sender at a time hand over.
//
// The first instance never waits on this channel; it polls for a pending line
// (PollCommandLine) from its own event loop.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr std::size_t kInstanceBlockSize = 2068;
constexpr std::size_t kCommandLineField = 2048;
constexpr std::size_t kMaxCommandLine = kCommandLineField - 1;
constexpr int kInstancePollMs = 200;

// The identifier string the program passes to the channel.
extern const char* const kInstanceIdentifier;

// The channel's name for this user and display: derived from the identifier,
// the user id and $DISPLAY (or $WAYLAND_DISPLAY), or from $PICTORAVELL_INSTANCE
// when set, so that tests run isolated from each other and from a user's copy.
std::string DefaultInstanceName(const std::string& identifier = kInstanceIdentifier);

// The arguments a later instance hands over, read as ClassifyArguments
// reads them in this process's folder: the program path, then every file
// made absolute and normalised (the running copy has another working
// folder, and an absolute path never starts with '-'), unknown options as
// they are; "--" and empty arguments are left out.
std::vector<std::string> PrepareForwardedArguments(const std::vector<std::string>& argv);
// The command line a later instance forwards: the prepared arguments,
// those with blanks in double quotes. Whole arguments that would not fit
// into kMaxCommandLine bytes, or that the line cannot carry (a double quote
// followed by a blank), are left off and named in *dropped.
std::string BuildForwardedCommandLine(const std::vector<std::string>& argv, std::vector<std::string>* dropped = nullptr);

// A command line the block cannot carry goes by a file of names: the
// prepared arguments after the program path, each ended by a NUL, in a
// file of this user's alone beside the channel's lock files. The line
// forwarded then is the program path, kForwardedNamesOption and the file's
// path; the running copy reads the names and removes the file.
extern const char* const kForwardedNamesOption;  // "--names-handed-over"
std::string BuildNamesCommandLine(const std::string& program, const std::string& namesFile);

// What the first instance is doing while a later one waits for it.
enum class InstanceActivity : int32_t {
  Unknown = 0,       // not told (a copy that does not say)
  Starting = 1,      // starting up, before it opens the files it was given
  Idle = 2,          // in its event loop, taking lines
  OpeningFiles = 3,  // opening the files of its start or of a line handed over
  Busy = 4,          // a long operation runs
  Dialog = 5,        // a modal dialog is open: no line is taken until it closes
};

// The words of a later instance's notice for what the first instance is
// doing: "a dialog is open there", "it is opening files", ...; empty when
// it is not known.
std::string DescribeInstanceActivity(InstanceActivity activity);

class CInstanceChannel {
 public:
  enum class ForwardResult {
    Forwarded,  // the first instance handled the line
    NoWindow,   // the first instance has no main window: nothing forwarded
    OwnerGone,  // the first instance ended; this process may take over
    TimedOut,   // the first instance did not answer in time
    Failed,     // no channel
  };

  CInstanceChannel() = default;
  ~CInstanceChannel();
  CInstanceChannel(const CInstanceChannel&) = delete;
  CInstanceChannel& operator=(const CInstanceChannel&) = delete;

  // Opens the channel under a name (see DefaultInstanceName). Returns false
  // when the shared block cannot be made; the caller then runs on its own as
  // if it were the first instance.
  bool Open(const std::string& name);
  bool IsOpen() const { return m_block != nullptr; }
  bool IsFirstInstance() const { return m_first; }

  // Later instance: waits (polling every kInstancePollMs) until the first
  // instance is ready, hands over the line and waits until it was handled.
  // A dead owner ends the wait with OwnerGone, also once the line was handed
  // over but the owner ended without taking it. timeoutMs bounds each wait;
  // when it passes, keepWaiting (when given) is asked once per wait whether
  // to go on for as long as the owner lives (the owner takes no line while a
  // modal dialog of its runs), else the wait ends with TimedOut.
  ForwardResult Forward(const std::string& commandLine, int timeoutMs, const std::function<bool()>& keepWaiting = {});
  // Later instance told NoWindow (the first instance is closing): waits
  // while the first instance lives, bounded and asked on as in Forward;
  // OwnerGone once it has ended, so this process may take over.
  ForwardResult WaitForOwnerToEnd(int timeoutMs, const std::function<bool()>& keepWaiting = {}) const;
  // Later instance whose owner died: tries to become the first instance.
  bool TakeOver();
  // Later instance: writes the file of names for args (the prepared
  // arguments after the program path). False with the file's path and the
  // system's cause in error when it cannot.
  bool WriteForwardedNames(const std::vector<std::string>& args, std::string& namesFile, std::string& error) const;
  // First instance: reads and removes a file of names a later instance
  // wrote. Only a private file of this channel's is read; false with the
  // cause in error otherwise.
  bool TakeForwardedNames(const std::string& namesFile, std::vector<std::string>& args, std::string& error) const;

  // First instance: readiness and the main-window field.
  void SetReady(int ready);
  int IsReady() const;
  void SetWindow(uint32_t window);
  // First instance: what it is doing; read by the later instances that wait.
  void SetActivity(InstanceActivity activity);
  InstanceActivity GetActivity() const;
  uint32_t GetWindow() const;
  int GetAttachedCount() const;
  // First instance: true and the line when a later instance handed one over
  // (ready is 0 while a main window is published); the line is taken out of
  // the block, so its sender can tell a handled line from one its owner
  // ended without. Answer with SetReady(1).
  bool PollCommandLine(std::string& line);

  // Detaches; the first instance first releases later instances still
  // attached (bounded), and removes the block when nobody uses it.
  void Close();

 private:
  // The lock files' folder and the channel's name: the start of the
  // paths of its files.
  std::string FileBase() const;
  bool MapBlock(bool create);
  void InitBlock();
  bool OwnerAlive() const;
  // Polls pred every kInstancePollMs: Forwarded once it holds, OwnerGone as
  // soon as the owner is gone; past timeoutMs it goes on while keepWaiting
  // says so, else TimedOut.
  ForwardResult WaitUntil(const std::function<bool()>& pred, int timeoutMs,
                          const std::function<bool()>& keepWaiting) const;
  int32_t Load(std::size_t offset) const;
  void Store(std::size_t offset, int32_t value);
  int32_t Add(std::size_t offset, int32_t delta);

  std::string m_shmName;
  int m_lockFd = -1;      // held while this process is the first instance
  int m_handoverFd = -1;  // held by the sender that is handing over
  bool m_first = false;
  bool m_attached = false;
  uint8_t* m_block = nullptr;
};
