// Mutexes (named ones are flock'd lock files shared between processes), the request socket of
// the process that owns a named mutex, Toolhelp process snapshots, and the stand-in windows
// through which a second copy of the program reaches the first one.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "waitable.h"
#include "synch.h"
#include "toolhelp.h"
#include "window_table.h"

namespace vz {
namespace {

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------
// Whether a folder may hold this user's lock files and sockets: a real folder (not a link) owned
// by this user that nobody else can write to; with exactMode, one that nobody else can enter
// either (mode 0700). `why` tells what is wrong otherwise.
bool PrivateFolder(const std::string& path, bool exactMode, std::string* why) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    *why = path + " cannot be found (" + std::strerror(errno) + ")";
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    *why = path + " is a link";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = path + " is not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    *why = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    return false;
  }
  if (exactMode ? (st.st_mode & 07777) != 0700 : (st.st_mode & 022) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *why = path + " is open to other users (mode " + mode + ")";
    return false;
  }
  if (access(path.c_str(), R_OK | W_OK | X_OK) != 0) {
    *why = path + " cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// What a file stem adds to its folder besides the name's tail: "/vz-mutex-", "-", 16 hex digits
// and the longer suffix ".lock" / ".sock".
const size_t kStemFixedLength = 10 + 1 + 16 + 5;
// The longest folder whose sockets still fit a socket address.
const size_t kMaxFolderLength = sizeof(sockaddr_un::sun_path) - 1 - kStemFixedLength;

// The folder for the lock files and sockets of named mutexes: the session's runtime folder when
// it is there and private, otherwise a folder of this user's own in the temporary folder (made
// 0700, then checked, so that one planted by someone else is never used). "" when there is none;
// `why` tells the reason.
std::string RuntimeFolder(std::string* why) {
  const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
  std::string ignored;
  if (runtime && runtime[0] == '/' && std::strlen(runtime) <= kMaxFolderLength &&
      PrivateFolder(runtime, false, &ignored)) {
    return runtime;
  }
  const std::string own = "/vz-" + std::to_string(geteuid());
  const char* tmp = secure_getenv("TMPDIR");
  std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.size() + own.size() > kMaxFolderLength) base = "/tmp";  // too long for a socket address
  const std::string folder = base + own;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = "cannot make " + folder + " (" + std::strerror(errno) + ")";
    return "";
  }
  if (!PrivateFolder(folder, true, why)) return "";
  return folder;
}

// A file name from a mutex name: its readable tail plus a hash of all of it, short enough for a
// socket address. "" when there is no private folder for it (`why` tells the reason).
std::string ObjectFileStem(const std::string& name, std::string* why) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  const std::string folder = RuntimeFolder(why);
  if (folder.empty()) return "";
  // The tail is cut to what the socket address has room for.
  const size_t room = sizeof(sockaddr_un::sun_path) - 1 - folder.size() - kStemFixedLength;
  const size_t tailLength = std::min<size_t>(32, room);
  std::string tail;
  for (char c : name.substr(name.size() > tailLength ? name.size() - tailLength : 0)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    tail += plain ? c : '_';
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return folder + "/vz-mutex-" + tail + "-" + hex;
}

// The user id of the process at the other end of a connected socket; false when unknown.
bool PeerUser(int fd, uid_t* uid) {
  ucred credentials;
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return false;
  }
  *uid = credentials.uid;
  return true;
}

bool PeerIsThisUser(int fd) {
  uid_t uid = 0;
  return PeerUser(fd, &uid) && uid == geteuid();
}

// Whether `path` names the file open at `fd` (and not another one put at that name since).
bool NamesOpenFile(const std::string& path, int fd) {
  struct stat open, named;
  return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Mutex objects
// ---------------------------------------------------------------------------------------------
class MutexObject : public WaitableObject {
 public:
  // The copy that holds the lock takes its own socket and lock file away, and does so while it
  // still holds the lock, so no other copy can have made new ones at these names meanwhile; a
  // file put there by anyone else is left alone, and so is everything when this copy only
  // looked (another copy's files are never removed). A copy that dies without this leaves its
  // files behind, and the next one takes them over.
  ~MutexObject() override {
    for (const Caller& caller : callers_) close(caller.fd);
    if (listener_ >= 0) {
      close(listener_);
      struct stat st;
      if (lstat(socketPath_.c_str(), &st) == 0 && st.st_dev == socketDevice_ && st.st_ino == socketInode_) {
        unlink(socketPath_.c_str());
      }
    }
    if (lockFd_ >= 0) {
      if (holdsFile_ && NamesOpenFile(lockPath_, lockFd_)) {
        // Emptied first: a copy that still has the file open reads no holder in it.
        if (ftruncate(lockFd_, 0) != 0) std::fprintf(stderr, "cannot empty %s\n", lockPath_.c_str());
        unlink(lockPath_.c_str());
      }
      close(lockFd_);  // closing drops the flock
    }
  }

  // Named: opens (creates) the lock file and tries to take it. false: the lock file cannot be
  // used (`why` tells the reason).
  bool OpenNamed(const std::string& name, bool* existed, std::string* why) {
    const std::string stem = ObjectFileStem(name, why);
    if (stem.empty()) return false;
    lockPath_ = stem + ".lock";
    socketPath_ = stem + ".sock";
    lockFd_ = OpenLockFile(why);
    if (lockFd_ < 0) return false;
    std::string replaced;
    *existed = !TryTakeFile(&replaced);
    if (!replaced.empty()) {
      *why = replaced;
      close(lockFd_);
      lockFd_ = -1;
      return false;
    }
    return true;
  }

  // The process id written into the lock file by the process holding it, 0 when unknown.
  DWORD HolderProcess() const {
    char text[32] = {};
    if (pread(lockFd_, text, sizeof text - 1, 0) <= 0) return 0;
    return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
  }

  bool Named() const { return lockFd_ >= 0; }
  const std::string& SocketPath() const { return socketPath_; }

  // The wait functions call these with WaitLock held. A mutex is signalled when it is free (and,
  // when named, this process holds the lock file) or when the waiting thread owns it already.
  bool Signalled(uint64_t) override {
    if (count_ > 0) return owner_ == std::this_thread::get_id();
    return !Named() || holdsFile_ || TryTakeFile(nullptr);
  }
  void Take(uint64_t) override {
    if (count_ > 0) {
      ++count_;
      return;
    }
    owner_ = std::this_thread::get_id();
    count_ = 1;
  }
  // Another process may let go of the lock file at any time, without telling us.
  bool Polled() override { return Named() && !holdsFile_; }

  bool Release() {
    std::lock_guard<std::mutex> lock(WaitLock());
    if (count_ == 0 || owner_ != std::this_thread::get_id()) return false;
    if (--count_ == 0) WakeWaiters();
    return true;
  }

  // Takes ownership for the creating thread (bInitialOwner) when the mutex was free.
  void TakeInitially() {
    std::lock_guard<std::mutex> lock(WaitLock());
    owner_ = std::this_thread::get_id();
    count_ = 1;
  }

  // The holder's socket: one request per connection, a line of text, from this user's processes
  // only. Runs on the main thread between frames, so nothing here waits: connections are
  // accepted and read without blocking, a line that has not arrived yet is looked at again in
  // the next poll, and one that takes too long (or grows too long) is dropped. The work of one
  // poll is bounded by a few connections of a few hundred bytes, and by a time budget.
  void PollRequests(std::vector<std::string>* requests) {
    std::lock_guard<std::mutex> lock(pollMutex_);
    if (listener_ < 0) return;
    const auto now = std::chrono::steady_clock::now();
    const auto budgetEnd = now + std::chrono::milliseconds(2);
    for (int i = 0; i < kMaxCallers; ++i) {  // a few per look, so that a flood cannot hold up the game
      const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client < 0) break;
      if (!PeerIsThisUser(client)) {
        uid_t uid = 0;
        const bool known = PeerUser(client, &uid);
        OutputDebugStringA(("request socket: refused a request from " +
                            (known ? "uid " + std::to_string(uid) : std::string("an unknown user")) + "\n")
                               .c_str());
        close(client);
        continue;
      }
      if (callers_.size() >= static_cast<size_t>(kMaxCallers)) {
        close(client);  // too many unfinished requests at once
        continue;
      }
      callers_.push_back({client, now, std::string()});
    }
    for (size_t i = 0; i < callers_.size();) {
      Caller& caller = callers_[i];
      bool done = false;
      char buffer[64];
      while (!done) {
        if (std::chrono::steady_clock::now() > budgetEnd) break;  // the rest in the next poll
        const ssize_t n = recv(caller.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
          done = true;  // closed (or failed) before its line was complete
          break;
        }
        caller.text.append(buffer, static_cast<size_t>(n));
        const size_t end = caller.text.find('\n');
        if (end != std::string::npos && end < kMaxRequest) {
          requests->push_back(caller.text.substr(0, end));
          done = true;
        } else if (caller.text.size() >= kMaxRequest) {
          done = true;  // no request is this long
        }
      }
      if (!done && now - caller.since > std::chrono::seconds(1)) done = true;  // too slow
      if (done) {
        close(caller.fd);
        callers_.erase(callers_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }

 private:
  // Opens (creates) the lock file. Only this user's own single-link regular file is taken: one
  // that someone else made, or a link to another file, would let them hold or break the lock.
  // -1 with the reason otherwise.
  int OpenLockFile(std::string* why) {
    const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
      *why = "cannot open " + lockPath_ + " (" + std::strerror(errno) + ")";
      return -1;
    }
    struct stat st;
    std::string wrong;
    if (fstat(fd, &st) != 0) {
      wrong = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
      wrong = "not a regular file";
    } else if (st.st_uid != geteuid()) {
      wrong = "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    } else if (st.st_nlink != 1) {
      wrong = "has other names (" + std::to_string(st.st_nlink) + " links)";
    }
    if (!wrong.empty()) {
      *why = lockPath_ + " " + wrong;
      close(fd);
      return -1;
    }
    return fd;
  }

  // Takes the lock file when no copy holds it. A holder removes its file as it ends, so a lock
  // taken on a file that no longer has the name (or whose name now belongs to a newer file) is
  // worth nothing: the file at the name is opened again, in the same descriptor, and tried
  // instead. When what is at the name now cannot be used, `why` (if given) tells the reason.
  bool TryTakeFile(std::string* why) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return false;
      if (NamesOpenFile(lockPath_, lockFd_)) {
        BecomeHolder();
        return true;
      }
      std::string reason;
      const int fd = OpenLockFile(&reason);
      if (fd < 0) {
        flock(lockFd_, LOCK_UN);  // the old file stays open, unheld, to be looked at again
        if (why) *why = reason;
        return false;
      }
      // dup3 swaps the file under the descriptor in one step (and drops the old file's lock), so
      // a reader of the holder's process id never sees the descriptor closed.
      dup3(fd, lockFd_, O_CLOEXEC);
      close(fd);
    }
    flock(lockFd_, LOCK_UN);
    return false;
  }

  // The lock file records who holds it; the holder answers on the socket. A socket file left by
  // a process that died is replaced.
  void BecomeHolder() {
    holdsFile_ = true;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(getpid()));
    if (ftruncate(lockFd_, 0) != 0 || pwrite(lockFd_, text, static_cast<size_t>(length), 0) != length) {
      std::fprintf(stderr, "cannot record the owner in %s\n", lockPath_.c_str());
    }
    sockaddr_un address;
    if (!FillAddress(socketPath_, &address)) return;
    unlink(socketPath_.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    // Only this user may ask: the socket file is not open to others.
    struct stat st;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath_.c_str(), 0600) != 0 || listen(listener_, 4) != 0 || lstat(socketPath_.c_str(), &st) != 0) {
      close(listener_);
      listener_ = -1;
      return;
    }
    // Which file is this copy's own socket, to be removed when it ends.
    socketDevice_ = st.st_dev;
    socketInode_ = st.st_ino;
  }

  // A connection whose request line has not arrived whole yet.
  struct Caller {
    int fd;
    std::chrono::steady_clock::time_point since;
    std::string text;
  };
  static const int kMaxCallers = 8;
  static const size_t kMaxRequest = 256;

  // Guarded by WaitLock.
  std::thread::id owner_;
  int count_ = 0;
  int lockFd_ = -1;
  bool holdsFile_ = false;
  int listener_ = -1;
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
  std::string lockPath_;
  std::string socketPath_;
  std::mutex pollMutex_;  // guards callers_
  std::vector<Caller> callers_;
};

// Named mutexes this process opened, for the request poll and the stand-in windows. Weak: the
// handle table owns them.
std::mutex g_namedMutex;
std::vector<std::weak_ptr<MutexObject>> g_named;

std::vector<std::shared_ptr<MutexObject>> NamedMutexes() {
  std::lock_guard<std::mutex> lock(g_namedMutex);
  std::vector<std::shared_ptr<MutexObject>> alive;
  std::vector<std::weak_ptr<MutexObject>> kept;
  for (auto& weak : g_named) {
    if (auto strong = weak.lock()) {
      alive.push_back(strong);
      kept.push_back(weak);
    }
  }
  g_named.swap(kept);
  return alive;
}

// ---------------------------------------------------------------------------------------------
// Stand-in windows of other copies: one per named mutex held elsewhere, numbered by its socket.
// ---------------------------------------------------------------------------------------------
const uintptr_t kRemoteBase = 0x7FFB0000u;

struct RemoteWindow {
  HWND handle;
  DWORD process;
  std::string socketPath;
};

std::vector<RemoteWindow> RemoteWindowList() {
  std::vector<RemoteWindow> list;
  for (auto& mutex : NamedMutexes()) {
    const DWORD process = mutex->HolderProcess();
    if (process == 0 || process == static_cast<DWORD>(getpid())) continue;  // held here or by nobody
    bool seen = false;
    for (auto& r : list) seen = seen || r.socketPath == mutex->SocketPath();
    if (seen) continue;
    list.push_back({reinterpret_cast<HWND>(kRemoteBase + 4 * list.size()), process, mutex->SocketPath()});
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Process snapshots
// ---------------------------------------------------------------------------------------------
struct ProcessInfo {
  DWORD id;
  DWORD parent;
  DWORD threads;
  std::string exeFile;
};

class SnapshotObject : public KernelObject {
 public:
  std::vector<ProcessInfo> processes;
  size_t next = 0;
};

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> list;
  DIR* proc = opendir("/proc");
  if (!proc) return list;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
    if (pid == 0 || *end != '\0') continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    ProcessInfo info = {static_cast<DWORD>(pid), 0, 1, ""};
    char target[4096];
    const ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
      std::string path(target, static_cast<size_t>(n));
      const std::string deleted = " (deleted)";
      if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
      }
      info.exeFile = path.substr(path.find_last_of('/') + 1);
    } else if (FILE* comm = std::fopen((base + "/comm").c_str(), "r")) {
      // Processes of other users: the short command name is all there is.
      char name[64] = {};
      if (std::fgets(name, sizeof name, comm)) info.exeFile = name;
      std::fclose(comm);
      while (!info.exeFile.empty() && info.exeFile.back() == '\n') info.exeFile.pop_back();
    }
    if (FILE* status = std::fopen((base + "/status").c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "PPid:", 5) == 0) info.parent = static_cast<DWORD>(std::strtoul(line + 5, nullptr, 10));
        if (std::strncmp(line, "Threads:", 8) == 0) info.threads = static_cast<DWORD>(std::strtoul(line + 8, nullptr, 10));
      }
      std::fclose(status);
    }
    list.push_back(info);
  }
  closedir(proc);
  return list;
}

BOOL FillEntry(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first) {
  if (!entry || entry->dwSize < 296) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  auto object = LookupHandleAs<SnapshotObject>(snapshot);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (first) object->next = 0;
  if (object->next >= object->processes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const ProcessInfo& info = object->processes[object->next++];
  const DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof *entry);
  entry->dwSize = size;
  entry->th32ProcessID = info.id;
  entry->cntThreads = info.threads;
  entry->th32ParentProcessID = info.parent;
  entry->pcPriClassBase = 8;
  std::strncpy(entry->szExeFile, info.exeFile.c_str(), MAX_PATH - 1);
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the message queue and user32 call
// ---------------------------------------------------------------------------------------------
namespace {

// The show command of a "show <n>" request: plain decimal digits naming a command that leaves
// the window on screen. Hiding is never taken from the socket: a hidden main window could not be
// found (nor restored) by the next request. -1 for anything else.
int ParseShowCommand(const std::string& request) {
  if (request.compare(0, 5, "show ") != 0) return -1;
  const std::string digits = request.substr(5);
  if (digits.empty() || digits.size() > 2) return -1;
  int command = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    command = command * 10 + (c - '0');
  }
  if (command <= SW_HIDE || command > SW_SHOWDEFAULT) return -1;
  return command;
}

}  // namespace

void PollInstanceRequests() {
  std::vector<std::string> requests;
  for (auto& mutex : NamedMutexes()) mutex->PollRequests(&requests);
  for (const std::string& request : requests) {
    // The main window is the first top-level window that is shown (or minimised).
    HWND main = nullptr;
    for (HWND hwnd : LocalTopLevelWindows()) {
      if (IsWindowVisible(hwnd)) {
        main = hwnd;
        break;
      }
    }
    if (!main) continue;
    if (request == "front") {
      SetForegroundWindow(main);
    } else if (request.compare(0, 5, "show ") == 0) {
      const int command = ParseShowCommand(request);
      if (command > 0) ShowWindow(main, command);
    }
  }
}

std::vector<HWND> RemoteInstanceWindows() {
  std::vector<HWND> handles;
  for (auto& r : RemoteWindowList()) handles.push_back(r.handle);
  return handles;
}

bool IsRemoteInstanceWindow(HWND hwnd) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
  if (value < kRemoteBase || value >= kRemoteBase + 0x1000) return false;
  for (auto& r : RemoteWindowList()) {
    if (r.handle == hwnd) return true;
  }
  return false;
}

DWORD RemoteInstanceProcess(HWND hwnd) {
  for (auto& r : RemoteWindowList()) {
    if (r.handle == hwnd) return r.process;
  }
  return 0;
}

// Sends one request line to the copy behind a stand-in window. The other end must be a process
// of this user, and answer within a second: a socket that is not the game's, or one that never
// accepts, gets nothing and does not hold this copy up.
bool AskRemoteInstance(HWND hwnd, const char* request) {
  for (auto& r : RemoteWindowList()) {
    if (r.handle != hwnd) continue;
    sockaddr_un address;
    if (!FillAddress(r.socketPath, &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    auto remaining = [&deadline]() {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      return static_cast<int>(std::max<int64_t>(0, left.count()));
    };
    bool connected = false;
    for (;;) {
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        connected = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        connected = poll(&p, 1, remaining()) > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                    error == 0;
        break;
      }
      // A full queue (EAGAIN): the other copy is not accepting yet; try again until the deadline.
      if (errno != EAGAIN || remaining() == 0) break;
      poll(nullptr, 0, std::min(remaining(), 20));
    }
    bool sent = false;
    std::string problem;
    if (!connected) {
      problem = "does not answer";
    } else if (!PeerIsThisUser(fd)) {
      problem = "answers on a socket of another user";
    } else {
      const std::string line = std::string(request) + "\n";
      sent = send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(line.size());
      if (!sent) problem = "does not take requests";
    }
    close(fd);
    if (!sent) {
      OutputDebugStringA(("another copy is running (process " + std::to_string(r.process) + ") but " + problem +
                          " at " + r.socketPath + "\n")
                             .c_str());
    }
    return sent;
  }
  return false;
}

}  // namespace vz

// ---------------------------------------------------------------------------------------------
// kernel32
// ---------------------------------------------------------------------------------------------
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  auto mutex = std::make_shared<vz::MutexObject>();
  bool existed = false;
  if (lpName && lpName[0]) {
    std::string why;
    if (!mutex->OpenNamed(lpName, &existed, &why)) {
      // Said out loud: without its files the single-instance guard is off, and a second copy of
      // the program would run beside the first.
      OutputDebugStringA(("single-instance guard off: " + why + "; another copy may run at the same time\n").c_str());
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(vz::g_namedMutex);
    vz::g_named.push_back(mutex);
  }
  if (bInitialOwner && !existed) mutex->TakeInitially();
  HANDLE handle = vz::AddHandle(mutex);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto mutex = vz::LookupHandleAs<vz::MutexObject>(hMutex);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!mutex->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

// WaitForSingleObject (events.cpp) waits on mutexes too.

// ---------------------------------------------------------------------------------------------
// Toolhelp
// ---------------------------------------------------------------------------------------------
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
  if (!(dwFlags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<vz::SnapshotObject>();
  snapshot->processes = vz::ListProcesses();
  return vz::AddHandle(snapshot);
}

BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return vz::FillEntry(hSnapshot, lppe, true); }

BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return vz::FillEntry(hSnapshot, lppe, false); }

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule == GetModuleHandleA("KERNEL32.DLL") && hModule && lpProcName && !IS_INTRESOURCE(lpProcName)) {
    if (std::strcmp(lpProcName, "CreateToolhelp32Snapshot") == 0) {
      return reinterpret_cast<FARPROC>(&CreateToolhelp32Snapshot);
    }
    if (std::strcmp(lpProcName, "Process32First") == 0) return reinterpret_cast<FARPROC>(&Process32First);
    if (std::strcmp(lpProcName, "Process32Next") == 0) return reinterpret_cast<FARPROC>(&Process32Next);
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}
