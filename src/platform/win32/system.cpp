// kernel32's system queries answered from the host: the version (kernel name and release), the
// machine (processor architecture, count and family) and the message texts of error codes
// (strerror of the matching errno).
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "processor.h"
#include "win32.h"

namespace {

// The x86 family of CPUID leaf 1 (base family plus extended family), 0 without CPUID.
DWORD ProcessorFamily(DWORD* model, DWORD* stepping) {
  // Example: EAX 0x000906EA gives stepping 0xA, model 0x9E (extended model 9 joined to base model
  // 0xE) and family 6.
  DWORD regs[4];
  *model = *stepping = 0;
  if (!ProcessorCpuid(1, regs)) return 0;
  const DWORD base = (regs[0] >> 8) & 0xF;
  // The extended family is added only when the base family is 0xF.
  const DWORD family = base == 0xF ? base + ((regs[0] >> 20) & 0xFF) : base;
  *model = (regs[0] >> 4) & 0xF;
  if (base == 0x6 || base == 0xF) *model |= ((regs[0] >> 16) & 0xF) << 4;
  *stepping = regs[0] & 0xF;
  return family;
}

// Each entry gives its message either through an errno's strerror text or as fixed text.
struct ErrorText {
  DWORD code;
  int error;         // errno whose strerror text is the message, or 0
  const char* text;  // the message when there is no errno for the code
};

// Searched in order by FormatMessageA; a code that is not listed has no message.
const ErrorText kErrorTexts[] = {
    {ERROR_INVALID_FUNCTION, ENOSYS, nullptr},
    {ERROR_FILE_NOT_FOUND, ENOENT, nullptr},
    {ERROR_PATH_NOT_FOUND, ENOENT, nullptr},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE, nullptr},
    {ERROR_ACCESS_DENIED, EACCES, nullptr},
    {ERROR_INVALID_HANDLE, EBADF, nullptr},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, nullptr},
    {ERROR_OUTOFMEMORY, ENOMEM, nullptr},
    {ERROR_NO_MORE_FILES, 0, "There are no more files."},
    {ERROR_WRITE_FAULT, EIO, nullptr},
    {ERROR_READ_FAULT, EIO, nullptr},
    {ERROR_SHARING_VIOLATION, EBUSY, nullptr},
    {ERROR_HANDLE_EOF, 0, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, ENOTSUP, nullptr},
    {ERROR_FILE_EXISTS, EEXIST, nullptr},
    {ERROR_INVALID_PARAMETER, EINVAL, nullptr},
    {ERROR_DISK_FULL, ENOSPC, nullptr},
    {ERROR_INSUFFICIENT_BUFFER, 0, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, 0, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_NEGATIVE_SEEK, 0, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY, nullptr},
    {ERROR_BAD_PATHNAME, 0, "The specified path is invalid."},
    {ERROR_ALREADY_EXISTS, EEXIST, nullptr},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG, nullptr},
    {ERROR_INVALID_WINDOW_HANDLE, 0, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, 0, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, 0, "Class already exists."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, 0, "The specified resource name cannot be found in the image file."},
};

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the exact size is accepted, so a larger structure is refused too.
  if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  // Zeroing wipes the caller's size, so it is written back.
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = size;
  info->dwPlatformId = VER_PLATFORM_HOST;
  struct utsname host;
  // When uname fails, the call still succeeds, with only the platform id set.
  if (uname(&host) != 0) return TRUE;  // an unnamed host of version 0.0.0
  std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", host.sysname);
  unsigned major = 0, minor = 0, build = 0;
  // sscanf stops at the first character that does not match and leaves later fields 0:
  // "5.15.0-91-generic" gives 5, 15, 0.
  std::sscanf(host.release, "%u.%u.%u", &major, &minor, &build);
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // If sysconf fails, a 4096-byte page is used.
  info->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
  // At least 64 KiB, and one page when pages are larger.
  info->dwAllocationGranularity = std::max<DWORD>(info->dwPageSize, 65536);
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(info->dwPageSize));
  // On a 64-bit host, all ones shifted right by 17 is 0x7FFFFFFFFFFF.
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(~static_cast<uintptr_t>(0) >> 17);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = online > 0 ? static_cast<DWORD>(online) : 1;
  const DWORD bits = sizeof(DWORD_PTR) * 8;
  // Sets the low N bits, e.g. 4 processors give 0xF. When the count reaches the width, all ones
  // are used, because shifting by the full width is undefined.
  info->dwActiveProcessorMask = info->dwNumberOfProcessors >= bits
                                    ? ~static_cast<DWORD_PTR>(0)
                                    : (static_cast<DWORD_PTR>(1) << info->dwNumberOfProcessors) - 1;
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  DWORD model = 0, stepping = 0;
  const DWORD family = ProcessorFamily(&model, &stepping);
  if (family != 0) {
    info->wProcessorLevel = static_cast<WORD>(family);
    // Model in the high byte and stepping in the low byte: model 0x9E with stepping 0xA gives
    // 0x9E0A.
    info->wProcessorRevision = static_cast<WORD>((model << 8) | stepping);
    // Only the 32-bit x86 processor type is refined by family.
    if (info->wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL)
      info->dwProcessorType = family >= 5   ? PROCESSOR_INTEL_PENTIUM
                              : family == 4 ? PROCESSOR_INTEL_486
                                            : PROCESSOR_INTEL_386;
  }
}

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
  // Only system messages are served; the source, language and argument parameters are ignored.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = nullptr;
  char host[256];
  // Success is not in kErrorTexts, so it is given its text here; the loop then finds no entry and
  // keeps it.
  if (messageId == ERROR_SUCCESS) {
    text = "The operation completed successfully.";
  }
  for (const ErrorText& e : kErrorTexts) {
    if (e.code != messageId) continue;
    // The GNU strerror_r: the answer may be a fixed string instead of the buffer.
    text = e.error != 0 ? strerror_r(e.error, host, sizeof host) : e.text;
    break;
  }
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const size_t length = std::strlen(text);
  // The terminator needs room as well. The success text has 37 characters, so it needs a size of
  // at least 38, and the return value leaves out the terminator.
  if (length + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, length + 1);
  return static_cast<DWORD>(length);
}
