// kernel32 files, folders, find handles, temporary names, page-file mappings, global memory and
// the thread's last error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "handles.h"
#include "paths.h"
#include "win32.h"

namespace {

// Per thread, as on Windows: an error set by one thread's call is not seen by another thread's
// GetLastError.
thread_local DWORD g_lastError = ERROR_SUCCESS;

// Maps whatever errno holds now, so it must run right after the failing system call, before
// anything else can change errno.
void SetErrorFromErrno() { g_lastError = vz::ErrorFromErrno(errno); }

// Owns one descriptor with the access the caller asked for; its file position is shared by all
// calls on the handle, so reads, writes and seeks hold mutex.
class FileObject : public vz::KernelObject {
 public:
  FileObject(int fd, bool canRead, bool canWrite) : fd_(fd), canRead_(canRead), canWrite_(canWrite) {}
  // The descriptor is closed only when the last owner lets go, so a call that already holds the
  // object keeps it usable after CloseHandle.
  ~FileObject() override { close(fd_); }
  int fd() const { return fd_; }
  bool canRead() const { return canRead_; }
  bool canWrite() const { return canWrite_; }
  std::mutex& mutex() { return mutex_; }

 private:
  int fd_;
  bool canRead_;
  bool canWrite_;
  std::mutex mutex_;
};

// Windows' FILETIME counts 100 ns steps since 1601-01-01.
FILETIME ToFileTime(const struct timespec& ts) {
  // Unix seconds are moved onto the 1601 start and scaled to 100 ns steps, remainder dropped: 0 s
  // and 250 ns give 116444736000000000 + 2.
  const uint64_t ticks = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                         static_cast<uint64_t>(ts.tv_nsec) / 100u;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Only the owner's write bit is looked at: if it is clear the entry is read-only. Anything that is
// not a folder is reported as an archive file.
DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) {
    DWORD attributes = FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
  }
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE handle) {
  auto file = vz::LookupHandleAs<FileObject>(handle);
  if (!file) g_lastError = ERROR_INVALID_HANDLE;
  return file;
}

}  // namespace

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD dwErrCode) { g_lastError = dwErrCode; }

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  vz::ResolvedPath resolved;
  // Both a path that cannot be resolved and a missing parent folder report ERROR_PATH_NOT_FOUND.
  if (!vz::ResolvePath(lpFileName, &resolved)) {
    g_lastError = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  if (!resolved.parentExists) {
    g_lastError = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  // GENERIC_ALL grants both directions; with neither bit the file is still opened, read-only, but
  // ReadFile and WriteFile then both refuse the handle.
  const bool wantRead = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool wantWrite = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  int flags = O_CLOEXEC;
  flags |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      // The existence check gives Windows' error early; O_EXCL still makes the open fail if the
      // file appears in between.
      if (resolved.exists) {
        g_lastError = ERROR_FILE_EXISTS;
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING:
      if (!resolved.exists) {
        g_lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
      }
      break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    // Truncating needs write access and an existing file, which are checked before anything is
    // opened.
    case TRUNCATE_EXISTING:
      if (!wantWrite) {
        g_lastError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
      }
      if (!resolved.exists) {
        g_lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: g_lastError = ERROR_INVALID_PARAMETER; return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // Checked by name before opening because open() would succeed on a folder opened for reading.
  if (resolved.exists && stat(resolved.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    g_lastError = ERROR_ACCESS_DENIED;  // folders are not opened as files
    return INVALID_HANDLE_VALUE;
  }
  const bool existed = resolved.exists;
  // Opened without blocking, so that a FIFO or a device at a file's name cannot hang the open;
  // only a regular file is taken, anything else counts as missing.
  int fd = open(resolved.path.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    SetErrorFromErrno();
    // ENOENT after the path resolved means a folder on the way vanished, unless the disposition
    // needed the file itself, where the mapped not-found stands.
    if (errno == ENOENT && dwCreationDisposition != OPEN_EXISTING &&
        dwCreationDisposition != TRUNCATE_EXISTING) {
      g_lastError = ERROR_PATH_NOT_FOUND;
    }
    if (errno == ENXIO) g_lastError = ERROR_FILE_NOT_FOUND;  // a FIFO without a reader
    return INVALID_HANDLE_VALUE;
  }
  // fstat checks the object really opened, not whatever the name pointed to when it was resolved.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    g_lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Access rights come from the request, not from the open flags, so a handle opened with neither
  // bit can do neither.
  HANDLE handle = vz::AddHandle(std::make_shared<FileObject>(fd, wantRead, wantWrite));
  // Like Windows: "already exists" is reported on success of the always-dispositions.
  const bool reportExisting =
      existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  g_lastError = reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (!file->canRead()) {
    g_lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  // A null buffer is accepted only for a read of zero bytes.
  if (!lpBuffer && nNumberOfBytesToRead > 0) {
    g_lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(file->mutex());
  DWORD total = 0;
  char* out = static_cast<char*>(lpBuffer);
  // read() may return fewer bytes than asked, so it repeats until done, end of file, or an error
  // other than EINTR: 100 asked with 30 left gives TRUE and 30.
  while (total < nNumberOfBytesToRead) {
    ssize_t got = read(file->fd(), out + total, nNumberOfBytesToRead - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetErrorFromErrno();
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
      return FALSE;
    }
    if (got == 0) break;  // end of file: success with fewer bytes
    total += static_cast<DWORD>(got);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (!file->canWrite()) {
    g_lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  if (!lpBuffer && nNumberOfBytesToWrite > 0) {
    g_lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(file->mutex());
  DWORD total = 0;
  const char* in = static_cast<const char*>(lpBuffer);
  // write() may accept only part of the data, so the rest is written in further calls; on failure
  // the count reports what already went out.
  while (total < nNumberOfBytesToWrite) {
    ssize_t put = write(file->fd(), in + total, nNumberOfBytesToWrite - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      SetErrorFromErrno();
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
      return FALSE;
    }
    total += static_cast<DWORD>(put);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto file = FileFromHandle(hFile);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(file->fd(), &st) != 0) {
    SetErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  const DWORD low = static_cast<DWORD>(size);
  if (low == INVALID_FILE_SIZE) g_lastError = NO_ERROR;  // tells a real size from a failure
  return low;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto file = FileFromHandle(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  // Without a high part the distance is the signed 32-bit value; with one, both halves form a
  // signed 64-bit value: 0xFFFFFFFF and 0xFFFFFF00 give -256.
  int64_t distance = lDistanceToMove;
  if (lpDistanceToMoveHigh) {
    distance = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<uint32_t>(lDistanceToMove));
  }
  std::lock_guard<std::mutex> lock(file->mutex());
  int64_t base;
  switch (dwMoveMethod) {
    case FILE_BEGIN: base = 0; break;
    // FILE_CURRENT reads the position and FILE_END the size; a failure of either leaves base at -1
    // with errno set.
    case FILE_CURRENT: base = lseek(file->fd(), 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      base = fstat(file->fd(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
      break;
    }
    default: g_lastError = ERROR_INVALID_PARAMETER; return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  const int64_t target = base + distance;
  // A target before the start fails and leaves the position where it was.
  if (target < 0) {
    g_lastError = ERROR_NEGATIVE_SEEK;
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part only the low 32 bits can be returned, and 0xFFFFFFFF is the failure value,
  // so 0xFFFFFFFE is the furthest reachable target.
  if (!lpDistanceToMoveHigh && target > 0xFFFFFFFELL) {
    g_lastError = ERROR_INVALID_PARAMETER;  // not reportable in 32 bits
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(file->fd(), target, SEEK_SET) < 0) {
    SetErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  const DWORD low = static_cast<DWORD>(target);
  // A real position whose low half is 0xFFFFFFFF, possible only with a high part, clears the last
  // error so it is not taken for a failure.
  if (low == INVALID_SET_FILE_POINTER) g_lastError = NO_ERROR;
  return low;
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  if (!file->canWrite()) {
    g_lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(file->mutex());
  // The file is cut or, when the position lies past the end, zero-extended to the current
  // position; the position itself does not move.
  off_t position = lseek(file->fd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd(), position) != 0) {
    SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto file = FileFromHandle(hFile);
  if (!file) return FALSE;
  // EINVAL means the descriptor does not support syncing, which counts as flushed.
  if (fsync(file->fd()) != 0 && errno != EINVAL) {
    SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  if (!vz::RemoveHandle(hObject)) {
    g_lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  vz::ResolvedPath resolved;
  if (!vz::ResolvePath(lpFileName, &resolved) || !resolved.exists) {
    // A name that does not exist is a missing file when its folder exists and a missing path
    // otherwise.
    g_lastError = resolved.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  struct stat st;
  // lstat looks at the name itself, so a link to a folder is removed as a file, while a real
  // folder is refused.
  if (lstat(resolved.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    g_lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  if (unlink(resolved.path.c_str()) != 0) {
    SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  vz::ResolvedPath resolved;
  if (!vz::ResolvePath(lpFileName, &resolved) || !resolved.exists) {
    g_lastError = resolved.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  if (stat(resolved.path.c_str(), &st) != 0) {
    SetErrorFromErrno();
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st);
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  vz::ResolvedPath resolved;
  if (!vz::ResolvePath(lpPathName, &resolved) || !resolved.parentExists) {
    g_lastError = ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  if (resolved.exists) {
    g_lastError = ERROR_ALREADY_EXISTS;
    return FALSE;
  }
  if (mkdir(resolved.path.c_str(), 0777) != 0) {
    SetErrorFromErrno();
    if (errno == EEXIST) g_lastError = ERROR_ALREADY_EXISTS;
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  vz::ResolvedPath resolved;
  if (!vz::ResolvePath(lpPathName, &resolved) || !resolved.exists) {
    g_lastError = resolved.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  if (rmdir(resolved.path.c_str()) != 0) {
    SetErrorFromErrno();
    if (errno == ENOTDIR) g_lastError = ERROR_INVALID_NAME;
    return FALSE;
  }
  return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  vz::ResolvedPath resolved;
  if (!vz::ResolvePath(lpPathName, &resolved) || !resolved.exists) {
    g_lastError = resolved.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  // chdir changes the directory of the whole process, so relative paths in every thread resolve
  // from the new folder afterwards.
  if (chdir(resolved.path.c_str()) != 0) {
    SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  HANDLE source = CreateFileA(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  // bFailIfExists becomes CREATE_NEW, so an existing target fails with ERROR_FILE_EXISTS;
  // otherwise the target is truncated and replaced.
  HANDLE target = CreateFileA(lpNewFileName, GENERIC_WRITE, 0, nullptr,
                              bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    // The error is saved around CloseHandle so the caller sees why the target failed, not the
    // close's result.
    DWORD error = g_lastError;
    CloseHandle(source);
    g_lastError = error;
    return FALSE;
  }
  // Copied in 64 KiB pieces until ReadFile returns zero bytes; only the bytes are copied, not
  // attributes or times.
  char buffer[65536];
  BOOL ok = TRUE;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source, buffer, sizeof buffer, &got, nullptr)) {
      ok = FALSE;
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(target, buffer, got, &put, nullptr)) {
      ok = FALSE;
      break;
    }
  }
  // The error of a failed read or write is kept across both closes; on success the last error is
  // cleared.
  DWORD error = g_lastError;
  CloseHandle(source);
  CloseHandle(target);
  g_lastError = ok ? ERROR_SUCCESS : error;
  return ok;
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  vz::ResolvedPath from, to;
  if (!vz::ResolvePath(lpExistingFileName, &from) || !from.exists) {
    g_lastError = from.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  if (!vz::ResolvePath(lpNewFileName, &to) || !to.parentExists) {
    g_lastError = ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  // Refused here because rename() would silently replace an existing target.
  if (to.exists) {
    g_lastError = ERROR_ALREADY_EXISTS;
    return FALSE;
  }
  if (rename(from.path.c_str(), to.path.c_str()) != 0) {
    SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  // Without MOVEFILE_REPLACE_EXISTING the plain move, which refuses an existing target, is used;
  // with it, rename() replaces any file at the target.
  if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return MoveFileA(lpExistingFileName, lpNewFileName);
  vz::ResolvedPath from;
  if (!vz::ResolvePath(lpExistingFileName, &from) || !from.exists) {
    g_lastError = from.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  // The folder is found without regard to case; the name in it is the one asked for.
  std::string text = lpNewFileName ? lpNewFileName : "";
  if (text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    text.erase(0, 2);  // a drive letter names the one file system there is
  }
  std::string folder, name;
  vz::SplitLastComponent(text, &folder, &name);
  if (name.empty() || name == "." || name == "..") {
    g_lastError = ERROR_INVALID_NAME;
    return FALSE;
  }
  std::string target = name;
  if (!folder.empty()) {
    vz::ResolvedPath where;
    if (!vz::ResolvePath(folder.c_str(), &where) || !where.exists) {
      g_lastError = ERROR_PATH_NOT_FOUND;
      return FALSE;
    }
    // Joining at the root avoids a double slash: folder /g/Save and name a.bin give /g/Save/a.bin,
    // folder / gives /a.bin.
    target = where.path == "/" ? "/" + name : where.path + "/" + name;
  }
  if (rename(from.path.c_str(), target.c_str()) != 0) {
    SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Folders and the module
// ---------------------------------------------------------------------------------------------
namespace {

// Copies text into a caller buffer the Windows way: the length without the zero on success, the
// size needed (with the zero) when the buffer is too small.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  // For "/tmp/" (5 characters): size 5 copies nothing and returns 6; size 6 copies all six bytes
  // and returns 5.
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Returned for the program's own module and the only handle GetModuleFileNameA accepts besides
// null.
const HMODULE kModuleHandle = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

}  // namespace

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::vector<char> cwd(PATH_MAX + 1);
  if (!getcwd(cwd.data(), cwd.size())) {
    SetErrorFromErrno();
    return 0;
  }
  return CopyOut(cwd.data(), lpBuffer, nBufferLength);
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  // There is no Windows folder; the user's home folder is the closest per-machine place.
  const char* home = std::getenv("HOME");
  std::string folder = (home && *home) ? home : "/";
  return CopyOut(folder, lpBuffer, uSize);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
  // A null name means the program itself; only the kernel names, compared without regard to case,
  // are known besides it.
  if (lpModuleName) {
    // The kernel module stands for the functions reached through GetProcAddress (toolhelp.h).
    if (lstrcmpiA(lpModuleName, "KERNEL32.DLL") == 0 || lstrcmpiA(lpModuleName, "KERNEL32") == 0) {
      return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7FFA0000u));
    }
    g_lastError = 126;  // ERROR_MOD_NOT_FOUND: there are no other modules
    return nullptr;
  }
  return kModuleHandle;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule && hModule != kModuleHandle) {
    g_lastError = 126;
    return 0;
  }
  std::vector<char> path(PATH_MAX + 1);
  // readlink does not add a zero, so one byte is kept free for it; /proc/self/exe is Linux's link
  // to the running program.
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length < 0) {
    SetErrorFromErrno();
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    g_lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  // The name must fit with its zero: a 20-character path in 10 bytes gives 9 characters and a zero
  // and returns 10; a 10-character path is cut alike.
  if (static_cast<DWORD>(length) >= nSize) {  // cut and terminated, as newer Windows does
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    g_lastError = ERROR_INSUFFICIENT_BUFFER;
    return nSize;
  }
  std::memcpy(lpFilename, path.data(), static_cast<size_t>(length));
  lpFilename[length] = '\0';
  return static_cast<DWORD>(length);
}

// ---------------------------------------------------------------------------------------------
// Find handles
// ---------------------------------------------------------------------------------------------
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' matches any run of characters, '?' any one character; letters without regard to case.
bool WildcardMatch(const char* pattern, const char* name) {
  // starPattern is the pattern just after the last '*' seen and starName the name position that
  // star began at; they let the match back off.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern && UpperAscii(*pattern) == UpperAscii(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Windows' reading of a pattern: a trailing ".*" also matches names without an extension, so
// "*.*" matches every name.
bool NameMatches(const std::string& pattern, const std::string& name) {
  if (WildcardMatch(pattern.c_str(), name.c_str())) return true;
  // Second chance for a trailing ".*": "data.*" then matches "data", and "*.*" matches "README"; a
  // name with a dot under any other stem has already had its only chance.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
    std::string stem = pattern.substr(0, pattern.size() - 2);
    if (name.find('.') == std::string::npos || stem == "*") return WildcardMatch(stem.c_str(), name.c_str());
  }
  return false;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char ca = UpperAscii(a[i]), cb = UpperAscii(b[i]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
  }
  // Names equal without case sort shorter first, then by their plain bytes, so "ABC" comes before
  // "abc" and the order stays strict for std::sort.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// A snapshot taken by FindFirstFileA: entries are fixed then, and next is the index of the entry
// the following FindNextFileA returns.
class FindObject : public vz::KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !*lpFileName || !lpFindFileData) {
    // A null data pointer is an invalid parameter; an empty or null name with a valid pointer is a
    // missing path.
    g_lastError = lpFindFileData ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER;
    return INVALID_HANDLE_VALUE;
  }
  std::string folderText, pattern;
  vz::SplitLastComponent(lpFileName, &folderText, &pattern);
  // An empty last component leaves no pattern, so nothing can match.
  if (pattern.empty()) {
    g_lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  std::string folder = ".";
  if (!folderText.empty()) {
    vz::ResolvedPath resolved;
    if (!vz::ResolvePath(folderText.c_str(), &resolved) || !resolved.exists) {
      g_lastError = ERROR_PATH_NOT_FOUND;
      return INVALID_HANDLE_VALUE;
    }
    folder = resolved.path;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    g_lastError = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : vz::ErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat folderStat, rootStat;
  // The root is known by device and inode, so any path that resolves to / is recognised.
  const bool isRoot = stat(folder.c_str(), &folderStat) == 0 && stat("/", &rootStat) == 0 &&
                      folderStat.st_dev == rootStat.st_dev && folderStat.st_ino == rootStat.st_ino;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (isRoot && (name == "." || name == "..")) continue;  // a root folder has neither
    // Names that would not fit cFileName with their zero are skipped, which keeps the copy into it
    // in bounds.
    if (name.size() >= MAX_PATH) continue;
    if (NameMatches(pattern, name)) names.push_back(name);
  }
  closedir(dir);
  // "." and ".." first, then by name as NTFS lists them.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int ra = a == "." ? 0 : a == ".." ? 1 : 2;
    const int rb = b == "." ? 0 : b == ".." ? 1 : 2;
    if (ra != rb) return ra < rb;
    return LessNoCase(a, b);
  });
  auto find = std::make_shared<FindObject>();
  for (const std::string& name : names) {
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    std::string full = folder + "/" + name;
    struct stat st;
    // stat follows links; the size is filled in only for non-folders, and ftCreationTime takes the
    // status-change time, the nearest stat offers.
    if (stat(full.c_str(), &st) == 0) {
      data.dwFileAttributes = AttributesOf(st);
      if (!S_ISDIR(st.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
      }
      data.ftLastWriteTime = ToFileTime(st.st_mtim);
      data.ftLastAccessTime = ToFileTime(st.st_atim);
      data.ftCreationTime = ToFileTime(st.st_ctim);
    } else {
      data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;  // a dangling link: listed, not followed
    }
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    find->entries.push_back(data);
  }
  if (find->entries.empty()) {
    g_lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = find->entries[0];
  find->next = 1;
  g_lastError = ERROR_SUCCESS;
  return vz::AddHandle(find);
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto find = vz::LookupHandleAs<FindObject>(hFindFile);
  if (!find) {
    g_lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    g_lastError = ERROR_NO_MORE_FILES;
    return FALSE;
  }
  if (!lpFindFileData) {
    g_lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!vz::LookupHandleAs<FindObject>(hFindFile)) {
    g_lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  vz::RemoveHandle(hFindFile);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Temporary files
// ---------------------------------------------------------------------------------------------
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp && *tmp) ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return CopyOut(folder, lpBuffer, nBufferLength);
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    g_lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  std::string base = lpPathName;
  // The limit leaves 14 bytes for the rest: a separator, three prefix characters, four hex digits,
  // ".TMP" and the zero come to 13.
  if (base.size() > MAX_PATH - 14) {
    g_lastError = 111;  // ERROR_BUFFER_OVERFLOW
    return 0;
  }
  if (!base.empty() && base.back() != '\\' && base.back() != '/') {
    // Keep the separator style of the folder the caller gave.
    base += (base.find('/') != std::string::npos && base.find('\\') == std::string::npos) ? '/' : '\\';
  }
  std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
  auto makeName = [&](UINT number) {
    char hex[16];
    // The low 16 bits in upper-case hex without padding: prefix "sav" and 0x1A2B under /tmp/ give
    // /tmp/sav1A2B.TMP, and 10 gives /tmp/savA.TMP.
    std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
    return base + prefix + hex + ".TMP";
  };
  if (uUnique != 0) {
    std::string name = makeName(uUnique);
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return uUnique & 0xFFFFu;
  }
  // Start from the clock and take the first number whose file can be created.
  static std::mutex mutex;
  static UINT counter = 0;
  std::lock_guard<std::mutex> lock(mutex);
  // Seeded once from the clock and the process id, cut to 16 bits, so separate processes tend to
  // start at different numbers.
  if (counter == 0) counter = static_cast<UINT>((std::time(nullptr) ^ getpid()) & 0xFFFFu);
  // 65536 attempts are enough to try every 16-bit number once; zero is skipped because a return of
  // 0 means failure.
  for (UINT attempt = 0; attempt < 0x10000u; ++attempt) {
    counter = (counter & 0xFFFFu) == 0 ? 1 : counter;
    UINT number = counter & 0xFFFFu;
    counter = (counter + 1) & 0xFFFFu;
    if (number == 0) continue;
    std::string name = makeName(number);
    // CREATE_NEW creates the file only if it is not there, which reserves the name; the empty file
    // is left for the caller.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
      g_lastError = ERROR_SUCCESS;
      return number;
    }
    // Only a clash moves on to the next number; any other error ends the search with that error.
    if (g_lastError != ERROR_FILE_EXISTS) return 0;  // the folder is missing or not writable
  }
  g_lastError = ERROR_FILE_EXISTS;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Page-file mappings: plain zeroed memory; a view keeps its block alive after CloseHandle.
// ---------------------------------------------------------------------------------------------
namespace {

// The zeroed bytes behind a mapping, shared by its handles and views; it is freed when the last
// handle and the last view let go.
struct MappingMemory {
  std::vector<unsigned char> bytes;
};

class MappingObject : public vz::KernelObject {
 public:
  std::shared_ptr<MappingMemory> memory;
  DWORD protect = PAGE_READWRITE;
};

struct MappingRegistry {
  std::mutex mutex;
  // Weak, so a name lasts only while some handle or view keeps its memory; a later creation under
  // an expired name makes fresh memory.
  std::map<std::string, std::weak_ptr<MappingMemory>> named;
  // Views by address: plain memory gives two views of one offset the same address, so each
  // address counts its views and UnmapViewOfFile takes one away.
  struct View {
    std::shared_ptr<MappingMemory> memory;
    int count = 0;
  };
  std::unordered_map<const void*, View> views;
};

MappingRegistry& Mappings() {
  static MappingRegistry* registry = new MappingRegistry;
  return *registry;
}

}  // namespace

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName) {
  if (hFile != INVALID_HANDLE_VALUE) {
    g_lastError = ERROR_NOT_SUPPORTED;  // only page-file mappings are used
    return nullptr;
  }
  // Zero is refused as a bad argument and anything above 2 GiB as out of memory: high 1 and low 0
  // ask for 4 GiB and fail.
  const uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (size == 0 || size > (uint64_t{1} << 31)) {
    g_lastError = size == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  auto mapping = std::make_shared<MappingObject>();
  mapping->protect = flProtect;
  MappingRegistry& registry = Mappings();
  std::lock_guard<std::mutex> lock(registry.mutex);
  bool existed = false;
  if (lpName && *lpName) {
    auto it = registry.named.find(lpName);
    // An existing named mapping is reused with the size it was first made with; the size asked for
    // now is not applied to it.
    if (it != registry.named.end()) mapping->memory = it->second.lock();
    existed = mapping->memory != nullptr;
  }
  if (!mapping->memory) {
    mapping->memory = std::make_shared<MappingMemory>();
    try {
      mapping->memory->bytes.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
      g_lastError = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    if (lpName && *lpName) registry.named[lpName] = mapping->memory;
  }
  HANDLE handle = vz::AddHandle(mapping);
  g_lastError = existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return handle;
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto mapping = vz::LookupHandleAs<MappingObject>(hFileMappingObject);
  if (!mapping) {
    g_lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  const uint64_t total = mapping->memory->bytes.size();
  // The view must lie inside the memory: with 4096 bytes, offset 4000 and 200 bytes fail, offset 0
  // and 0 bytes pass, offset 4096 and 0 bytes fail.
  if (offset > total || dwNumberOfBytesToMap > total - offset || (offset == total && total > 0 && dwNumberOfBytesToMap == 0)) {
    g_lastError = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  // The address points into the vector, which is sized only at creation, so it stays valid while
  // the memory lives.
  void* view = mapping->memory->bytes.data() + offset;
  MappingRegistry& registry = Mappings();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Two views at one offset share one entry: mapping offset 0 twice gives count 2, and the memory
  // stays until both are unmapped.
  MappingRegistry::View& entry = registry.views[view];
  entry.memory = mapping->memory;
  ++entry.count;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  // Declared before the lock guard, so the last reference is released after the mutex is unlocked
  // and freeing a large block does not hold it.
  std::shared_ptr<MappingMemory> dropped;
  MappingRegistry& registry = Mappings();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.views.find(lpBaseAddress);
  if (it == registry.views.end()) {
    g_lastError = 487;  // ERROR_INVALID_ADDRESS
    return FALSE;
  }
  if (--it->second.count == 0) {
    dropped = std::move(it->second.memory);
    registry.views.erase(it);
  }
  return TRUE;
}

namespace vz {

// Gives raw access to a mapping's bytes; the pointer stays valid only while something still owns
// that memory.
bool GetMappingMemory(HANDLE mapping, unsigned char** data, size_t* size) {
  auto object = LookupHandleAs<MappingObject>(mapping);
  if (!object) return false;
  *data = object->memory->bytes.data();
  *size = object->memory->bytes.size();
  return true;
}

}  // namespace vz

// ---------------------------------------------------------------------------------------------
// Global memory
// ---------------------------------------------------------------------------------------------
namespace {

// size is what the caller asked for, 0 for a zero request though one byte was allocated; locks
// counts GlobalLock calls not yet undone.
struct GlobalBlock {
  size_t size;
  int locks;
};

struct GlobalRegistry {
  std::mutex mutex;
  std::unordered_map<void*, GlobalBlock> blocks;
};

GlobalRegistry& Globals() {
  static GlobalRegistry* registry = new GlobalRegistry;
  return *registry;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  // A zero request allocates one byte, so the block is a real, distinct address that GlobalFree
  // can take back.
  void* block = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
  if (!block) {
    g_lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  GlobalRegistry& registry = Globals();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.blocks[block] = GlobalBlock{dwBytes, 0};
  return block;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  GlobalRegistry& registry = Globals();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.blocks.find(hMem);
  if (it == registry.blocks.end()) {
    g_lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  ++it->second.locks;
  return hMem;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  GlobalRegistry& registry = Globals();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.blocks.find(hMem);
  if (it == registry.blocks.end()) {
    g_lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  // The count never goes below zero; lock twice then unlock twice gives TRUE, then FALSE with
  // NO_ERROR, and unlocking an unlocked block also gives FALSE.
  if (it->second.locks > 0) --it->second.locks;
  if (it->second.locks == 0) {
    g_lastError = NO_ERROR;  // unlocked now: FALSE with no error, as on Windows
    return FALSE;
  }
  return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  GlobalRegistry& registry = Globals();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.blocks.find(hMem);
    if (it == registry.blocks.end()) {
      g_lastError = ERROR_INVALID_HANDLE;
      return hMem;
    }
    // Removed from the registry before free, so another thread can no longer find the block once
    // its memory is released; the free itself runs outside the lock.
    registry.blocks.erase(it);
  }
  std::free(hMem);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  GlobalRegistry& registry = Globals();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.blocks.find(hMem);
  if (it == registry.blocks.end()) {
    g_lastError = ERROR_INVALID_HANDLE;
    return 0;
  }
  return it->second.size;
}
