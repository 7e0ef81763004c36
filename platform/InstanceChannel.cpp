/*
 * Lets a later start of the program hand its command line to an instance already running, through
 * a shared memory block named per user and display and two lock files in the runtime folder. The
 * instance that takes the owner lock creates and initialises the block; later ones map it and add
 * themselves to its attach count. A sender takes the hand-over lock, waits until the owner marks
 * the block ready, writes its line, clears the ready field and waits for ready to be set again,
 * while the owner takes lines with PollCommandLine. Argument lists too long for the line can go
 * through a private file of NUL-separated names instead, read back by TakeForwardedNames. Close
 * drops the attach count, and the owner releases waiting senders and removes the block once nobody
 * is attached.
 */
#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/CommandLineSplitter.h"

const char* const kInstanceIdentifier = "{F732A1B0-D587-4F51-B7D1-CCBC3D228072}";
// Stands between the program path and the names file path in the line that BuildNamesCommandLine
// makes.
const char* const kForwardedNamesOption = "--names-handed-over";

namespace {

// Block layout: four 32-bit fields at bytes 0, 4, 8 and 12, the command-line field from byte 16,
// and the activity field right after it.
constexpr std::size_t kPidOffset = 0;
constexpr std::size_t kCountOffset = 4;
constexpr std::size_t kReadyOffset = 8;
constexpr std::size_t kWindowOffset = 12;
constexpr std::size_t kLineOffset = 16;
constexpr std::size_t kActivityOffset = kLineOffset + kCommandLineField;

// Every byte outside ASCII letters, digits, '-', '_' and '.' becomes '_', so no slash reaches a
// file or shared memory name; for example ":0" gives "_0". At most 180 characters are kept.
std::string Sanitize(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
    out += keep ? c : '_';
  }
  return out.substr(0, 180);
}

// The runtime folder counts only when it exists, is a folder and is writable; otherwise "/tmp" is
// used.
std::string LockFolder() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
    struct stat st{};
    if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK) == 0) return dir;
  }
  return "/tmp";
}

// Open-file-description locks: owned by the open file, so two channels in one
// process exclude each other too, and released when the process dies.
bool TryLock(int fd) {
  // Zeroed l_start and l_len cover the whole file; F_OFD_SETLK fails at once instead of waiting
  // when another open file holds the lock.
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool IsLockedByOther(int fd) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // A query that fails counts as no owner, so waiting senders end as OwnerGone.
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

void Unlock(int fd) {
  struct flock fl{};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &fl);
}

// Files of the channel must be this user's own and closed to others: a
// block or lock prepared by someone else is refused.
bool IsPrivate(int fd) {
  struct stat st{};
  return fstat(fd, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// O_NOFOLLOW refuses a symbolic link at the path, and mode 0600 applies only when the file is
// created; an existing file owned by someone else, or open to group or others, is closed and -1
// returned.
int OpenLockFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0 && !IsPrivate(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// An empty argument would vanish, a leading quote would be read as an opening quote, and a blank
// would split it; for example `a b` is sent as `"a b"`.
bool NeedsQuotes(const std::string& arg) {
  if (arg.empty() || arg[0] == '"') return true;
  for (char c : arg)
    if (IsBlank(c)) return true;
  return false;
}

// Whether the splitter gives the argument back whole from the line: no NUL,
// and when quoted, no double quote that a blank follows or that ends it.
bool LineCarries(const std::string& arg) {
  if (arg.find('\0') != std::string::npos) return false;
  if (!NeedsQuotes(arg)) return true;
  // Example: `say "hi" now` is sent as `"say "hi" now"`, and the quote after `hi` followed by a
  // blank would end the argument early, so it is refused.
  for (std::size_t i = 0; i < arg.size(); ++i)
    if (arg[i] == '"' && (i + 1 == arg.size() || IsBlank(arg[i + 1]))) return false;
  return true;
}

// A file of names holds at most this many bytes (the system's own limit
// on a command line is smaller).
constexpr off_t kMaxNamesFileBytes = off_t{16} << 20;

}  // namespace

// PICTORAVELL_INSTANCE, when set, stands in for the identifier and the display is left out;
// otherwise there is one name per identifier, user id and display, DISPLAY before WAYLAND_DISPLAY.
// With no display the name ends in "-"; with user id 1000 and DISPLAY ":0" it ends in "-1000-_0".
std::string DefaultInstanceName(const std::string& identifier) {
  const std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
  if (const char* over = std::getenv("PICTORAVELL_INSTANCE"); over && *over)
    return "pictoravell-" + Sanitize(over) + "-" + uid;
  std::string display;
  if (const char* d = std::getenv("DISPLAY"); d && *d)
    display = d;
  else if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w)
    display = w;
  return "pictoravell-" + Sanitize(identifier) + "-" + uid + "-" + Sanitize(display);
}

// Argument 0 is kept as it is; arguments naming files are made absolute and lexically normal,
// because the receiving instance may run in another folder. When the absolute path cannot be made,
// the text is kept as given.
std::vector<std::string> PrepareForwardedArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> out;
  if (argv.empty()) return out;
  out.push_back(argv[0]);
  for (const COMMAND_ARGUMENT& arg :
       ClassifyArguments(std::vector<std::string>(argv.begin() + 1, argv.end()), NamesAFile)) {
    std::string text = arg.text;
    if (arg.kind == ARGUMENT_KIND::File) {
      std::error_code ec;
      const auto absolute = std::filesystem::absolute(text, ec);
      if (!ec) text = absolute.lexically_normal().string();
    }
    out.push_back(std::move(text));
  }
  return out;
}

// An argument is passed over, and reported through dropped when given, if it would make the line
// longer than kMaxCommandLine or the splitter could not give it back whole. A later, shorter
// argument may still fit, so the kept arguments stay in order with gaps. Dropped arguments are
// reported unquoted.
std::string BuildForwardedCommandLine(const std::vector<std::string>& argv, std::vector<std::string>* dropped) {
  std::string line;
  const std::vector<std::string> args = PrepareForwardedArguments(argv);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = NeedsQuotes(args[i]) ? "\"" + args[i] + "\"" : args[i];
    const std::string piece = line.empty() ? arg : " " + arg;
    if (line.size() + piece.size() > kMaxCommandLine || !LineCarries(args[i])) {
      if (dropped) dropped->push_back(args[i]);
      continue;
    }
    line += piece;
  }
  return line;
}

std::string BuildNamesCommandLine(const std::string& program, const std::string& namesFile) {
  const std::string path = NeedsQuotes(namesFile) ? "\"" + namesFile + "\"" : namesFile;
  // The program path only fills its place: it is never read.
  const std::string first = LineCarries(program) && program.size() < 1024 ? program : "pictoravell";
  return (NeedsQuotes(first) ? "\"" + first + "\"" : first) + " " + kForwardedNamesOption + " " + path;
}

CInstanceChannel::~CInstanceChannel() { Close(); }

// Acquire loads pair with the release stores below, so what a process wrote before a Store is seen
// by a process that Loads the same field.
int32_t CInstanceChannel::Load(std::size_t offset) const {
  return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(m_block + offset)).load(std::memory_order_acquire);
}

void CInstanceChannel::Store(std::size_t offset, int32_t value) {
  std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(m_block + offset)).store(value, std::memory_order_release);
}

// Returns the value after the addition, not before it.
int32_t CInstanceChannel::Add(std::size_t offset, int32_t delta) {
  return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(m_block + offset)).fetch_add(delta) + delta;
}

// Only the creator may grow the block; when attaching, a block still shorter than
// kInstanceBlockSize (its creator has not sized it yet) fails, and Open retries. The mapping
// outlives the descriptor closed after mmap.
bool CInstanceChannel::MapBlock(bool create) {
  const int fd = shm_open(m_shmName.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = IsPrivate(fd) && fstat(fd, &st) == 0;
  if (ok && static_cast<std::size_t>(st.st_size) < kInstanceBlockSize)
    ok = create && ftruncate(fd, kInstanceBlockSize) == 0;
  void* view = ok ? mmap(nullptr, kInstanceBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (view == MAP_FAILED) return false;
  m_block = static_cast<uint8_t*>(view);
  return true;
}

void CInstanceChannel::InitBlock() {
  // The process id goes in last: a later instance takes a zero there as a
  // block that is still being set up.
  Store(kPidOffset, 0);
  Store(kReadyOffset, 0);
  Store(kWindowOffset, 0);
  std::memset(m_block + kLineOffset, 0, kCommandLineField);
  Store(kActivityOffset, static_cast<int32_t>(InstanceActivity::Starting));
  // The owner counts itself as the first attached instance.
  Store(kCountOffset, 1);
  Store(kPidOffset, static_cast<int32_t>(getpid()));
}

// m_shmName starts with '/', which joins the folder and the name.
std::string CInstanceChannel::FileBase() const { return LockFolder() + m_shmName; }

bool CInstanceChannel::WriteForwardedNames(const std::vector<std::string>& args, std::string& namesFile,
                                           std::string& error) const {
  // mkostemp replaces the six X's with a unique suffix.
  std::string path = FileBase() + ".names.XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);  // private: mode 0600
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string data;
  // Each argument ends with a NUL, so empty arguments survive the round trip: "a", "", "b" are
  // written as a NUL b NUL with an extra NUL between.
  for (const std::string& arg : args) data.append(arg).push_back('\0');
  const char* at = data.data();
  std::size_t left = data.size();
  int failure = 0;
  // Interrupted writes are retried, a short write moves on past what was written, and a write of
  // zero bytes counts as EIO so the loop cannot spin.
  while (left > 0 && failure == 0) {
    const ssize_t written = write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) failure = written < 0 ? errno : EIO;
    else at += written, left -= static_cast<std::size_t>(written);
  }
  // A failing close also loses the data: the file is removed and the error reported.
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    unlink(path.c_str());
    error = path + ": " + std::strerror(failure);
    return false;
  }
  namesFile = path;
  return true;
}

bool CInstanceChannel::TakeForwardedNames(const std::string& namesFile, std::vector<std::string>& args,
                                          std::string& error) const {
  args.clear();
  // Only a path that WriteForwardedNames of a channel with the same name could have made is
  // accepted: the same prefix, a non-empty suffix and no further slash. A channel never opened has
  // an empty m_shmName and refuses every path.
  const std::string prefix = FileBase() + ".names.";
  if (m_shmName.empty() || namesFile.size() <= prefix.size() || namesFile.compare(0, prefix.size(), prefix) != 0 ||
      namesFile.find('/', prefix.size()) != std::string::npos) {
    error = namesFile + ": not a file of names of this program";
    return false;
  }
  const int fd = open(namesFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = namesFile + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string data;
  int failure = 0;
  if (fstat(fd, &st) != 0) failure = errno;
  else if (!S_ISREG(st.st_mode) || !IsPrivate(fd)) failure = EPERM;
  else if (st.st_size > kMaxNamesFileBytes) failure = EFBIG;
  if (failure == 0) {
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // A file that shrinks while being read ends at what was read: the buffer is cut to that
    // length, which ends the loop.
    while (got < data.size() && failure == 0) {
      const ssize_t n = read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      else if (n == 0) data.resize(got);
      else got += static_cast<std::size_t>(n);
    }
  }
  close(fd);
  // Once opened, the file is removed whether or not reading it worked, so it is taken only once.
  unlink(namesFile.c_str());
  if (failure != 0) {
    error = namesFile + ": " + std::strerror(failure);
    return false;
  }
  // Each NUL ends one argument; text after the last NUL, if any, makes a final argument.
  for (std::size_t start = 0; start < data.size();) {
    std::size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    args.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// The ".lock" file decides the owner; the ".handover" file lets one sender at a time use the
// block.
bool CInstanceChannel::Open(const std::string& name) {
  Close();
  m_shmName = "/" + name;
  const std::string base = FileBase();
  m_lockFd = OpenLockFile(base + ".lock");
  m_handoverFd = OpenLockFile(base + ".handover");
  if (m_lockFd < 0 || m_handoverFd < 0) {
    Close();
    return false;
  }
  // Someone holds the owner lock or we take it; a block that is still being
  // set up by a new owner is waited for (bounded).
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (TryLock(m_lockFd)) {
      if (!MapBlock(true)) {
        Close();
        return false;
      }
      m_first = true;
      m_attached = true;
      InitBlock();
      return true;
    }
    if (MapBlock(false)) {
      if (Load(kPidOffset) != 0) {
        m_first = false;
        m_attached = true;
        Add(kCountOffset, 1);
        return true;
      }
      munmap(m_block, kInstanceBlockSize);
      m_block = nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  Close();
  return false;
}

// Only another open file's lock counts, so for the owner itself this is false.
bool CInstanceChannel::OwnerAlive() const { return m_lockFd >= 0 && IsLockedByOther(m_lockFd); }

bool CInstanceChannel::TakeOver() {
  // An owner has nothing to take over and answers true; an unmapped channel answers false.
  if (!m_block || m_first) return m_first;
  if (!TryLock(m_lockFd)) return false;
  // The dead owner may have removed the block already: map it afresh so that
  // later starts find the same one.
  munmap(m_block, kInstanceBlockSize);
  m_block = nullptr;
  if (!MapBlock(true)) {
    Unlock(m_lockFd);
    m_attached = false;
    return false;
  }
  m_first = true;
  InitBlock();
  return true;
}

// Each round checks pred, then the owner, then the deadline counted from the call. Past the
// deadline keepWaiting is asked once; if it says so, waiting goes on without bound until pred
// holds or the owner ends.
CInstanceChannel::ForwardResult CInstanceChannel::WaitUntil(const std::function<bool()>& pred, int timeoutMs,
                                                            const std::function<bool()>& keepWaiting) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool bounded = true;
  for (;;) {
    if (pred()) return ForwardResult::Forwarded;
    if (!OwnerAlive()) return ForwardResult::OwnerGone;
    if (bounded && Clock::now() >= deadline) {
      if (!keepWaiting || !keepWaiting()) return ForwardResult::TimedOut;
      bounded = false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kInstancePollMs));
  }
}

CInstanceChannel::ForwardResult CInstanceChannel::WaitForOwnerToEnd(int timeoutMs,
                                                                    const std::function<bool()>& keepWaiting) const {
  if (!m_block || m_first) return ForwardResult::Failed;
  // The predicate never holds, so the result is OwnerGone or, past the bound, TimedOut.
  return WaitUntil([] { return false; }, timeoutMs, keepWaiting);
}

CInstanceChannel::ForwardResult CInstanceChannel::Forward(const std::string& commandLine, int timeoutMs,
                                                          const std::function<bool()>& keepWaiting) {
  if (!m_block || m_first) return ForwardResult::Failed;
  auto waitFor = [&](const std::function<bool()>& pred) { return WaitUntil(pred, timeoutMs, keepWaiting); };
  // One sender at a time, by the hand-over lock, taken by polling so that the
  // owner's end is seen while waiting. The lock goes with its holder's
  // process; a sender that hangs alive holds the senders after it for as
  // long as it hangs and the owner lives (keepWaiting decides past the
  // bound, and the program's own starts keep waiting).
  ForwardResult r = waitFor([&] { return TryLock(m_handoverFd); });
  if (r != ForwardResult::Forwarded) return r;
  // Unlocks the hand-over lock on every return below.
  struct Release {
    int fd;
    ~Release() { Unlock(fd); }
  } release{m_handoverFd};

  r = waitFor([&] { return Load(kReadyOffset) != 0; });
  if (r != ForwardResult::Forwarded) return r;
  // An owner with no window posted takes no lines (PollCommandLine refuses them too).
  if (Load(kWindowOffset) == 0) return ForwardResult::NoWindow;

  // The field is zeroed before the copy so the line always ends with a NUL.
  std::string line = commandLine.substr(0, kMaxCommandLine);
  std::memset(m_block + kLineOffset, 0, kCommandLineField);
  std::memcpy(m_block + kLineOffset, line.data(), line.size());
  Store(kReadyOffset, 0);  // wakes the owner's poll
  r = waitFor([&] { return Load(kReadyOffset) != 0; });
  // An empty line cannot be told from a taken one, so it counts as forwarded once ready is set
  // again.
  if (r != ForwardResult::Forwarded || line.empty()) return r;
  // Ready again with the line still in the block: the owner released us as
  // it closed, without taking the line. Whoever comes after it takes it.
  if (std::atomic_ref<char>(*reinterpret_cast<char*>(m_block + kLineOffset)).load(std::memory_order_acquire) != 0)
    return waitFor([&] { return false; });
  return ForwardResult::Forwarded;
}

void CInstanceChannel::SetReady(int ready) {
  if (m_block) Store(kReadyOffset, ready);
}

int CInstanceChannel::IsReady() const { return m_block ? Load(kReadyOffset) : 0; }

void CInstanceChannel::SetWindow(uint32_t window) {
  if (m_block) Store(kWindowOffset, static_cast<int32_t>(window));
}

void CInstanceChannel::SetActivity(InstanceActivity activity) {
  if (m_block) Store(kActivityOffset, static_cast<int32_t>(activity));
}

InstanceActivity CInstanceChannel::GetActivity() const {
  if (!m_block) return InstanceActivity::Unknown;
  const int32_t value = Load(kActivityOffset);
  // Values outside 0 through Dialog give Unknown.
  return value >= 0 && value <= static_cast<int32_t>(InstanceActivity::Dialog) ? static_cast<InstanceActivity>(value)
                                                                               : InstanceActivity::Unknown;
}

std::string DescribeInstanceActivity(InstanceActivity activity) {
  switch (activity) {
    case InstanceActivity::Starting: return "it is starting";
    case InstanceActivity::OpeningFiles: return "it is opening files";
    case InstanceActivity::Busy: return "it is busy with a long operation";
    case InstanceActivity::Dialog: return "a dialog is open there";
    default: return {};
  }
}

uint32_t CInstanceChannel::GetWindow() const { return m_block ? static_cast<uint32_t>(Load(kWindowOffset)) : 0; }

int CInstanceChannel::GetAttachedCount() const { return m_block ? Load(kCountOffset) : 0; }

// Only the owner takes lines. A line is there when the window is posted and ready is zero; this
// also holds, with an empty line, before the owner first marks itself ready. Clearing the first
// byte tells the sender the line was taken; the sender finishes only when ready is set again.
bool CInstanceChannel::PollCommandLine(std::string& line) {
  if (!m_block || !m_first) return false;
  if (Load(kWindowOffset) == 0 || Load(kReadyOffset) != 0) return false;
  const char* text = reinterpret_cast<const char*>(m_block + kLineOffset);
  line.assign(text, strnlen(text, kCommandLineField));
  std::atomic_ref<char>(*reinterpret_cast<char*>(m_block + kLineOffset)).store(0, std::memory_order_release);
  return true;
}

void CInstanceChannel::Close() {
  if (m_block) {
    // An attached instance subtracts itself; one left unattached by a failed TakeOver only reads
    // the count.
    const int remaining = m_attached ? Add(kCountOffset, -1) : Load(kCountOffset);
    if (m_first) {
      // Senders arriving from now on get NoWindow instead of waiting on this owner.
      Store(kWindowOffset, 0);
      // Later instances still waiting for readiness are released so they can
      // end; an instance that died attached is not waited for beyond the bound.
      for (int i = 0; i < 10 && Load(kCountOffset) > 0; ++i) {
        Store(kReadyOffset, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(kInstancePollMs));
      }
      // The block name is removed only when no attached instance is left, judged before and after
      // releasing the waiting senders.
      if (remaining <= 0 || Load(kCountOffset) <= 0) shm_unlink(m_shmName.c_str());
    }
    munmap(m_block, kInstanceBlockSize);
    m_block = nullptr;
  }
  if (m_lockFd >= 0) {
    if (m_first) Unlock(m_lockFd);
    close(m_lockFd);
  }
  if (m_handoverFd >= 0) close(m_handoverFd);
  m_lockFd = m_handoverFd = -1;
  m_first = m_attached = false;
}
