// The file object: whole-file images from disk or from pack archives, line and byte reading,
// writing, saving and scrambling.
#include "pack/pelkfile.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "pack/pelklzss.h"
#include "pack/smart_array.h"
#include "synch.h"

namespace {

// GlobalAlloc flags of every image block.
const UINT kImageAllocFlags = 0x10;

std::string& BaseDirectory() {
  static std::string s_strBase;
  return s_strBase;
}

std::string CurrentDirectoryWithSeparator() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
  std::string dir = (n > 0 && n < MAX_PATH) ? std::string(buffer, n) : std::string();
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  return dir;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The positions of separators in a path; Shift-JIS trail bytes are never separators.
std::vector<size_t> SeparatorPositions(const std::string& path) {
  std::vector<size_t> seps;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsShiftJisLead(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (IsSeparator(path[i])) seps.push_back(i);
  }
  return seps;
}

// The host path for the C library's own file functions (the platform's file functions take
// backslash paths themselves).
std::string HostPath(const std::string& path) {
  std::string host = path;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

void Unscramble(BYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const BYTE b = p[i];
    p[i] = static_cast<BYTE>(((b << 4) | (b >> 4)) ^ 0x99);
  }
}

// Memory blocks that callers have named with MakeMemoryBlockName: only these may be opened by a
// "!address,size" name, so no name read from a data file can make an arbitrary address readable.
std::mutex& MemoryBlockLock() {
  static std::mutex s_lock;
  return s_lock;
}
std::map<uintptr_t, size_t>& MemoryBlocks() {
  static std::map<uintptr_t, size_t> s_blocks;
  return s_blocks;
}

bool IsRegisteredBlock(uintptr_t address, size_t size) {
  std::lock_guard<std::mutex> guard(MemoryBlockLock());
  const std::map<uintptr_t, size_t>& blocks = MemoryBlocks();
  auto it = blocks.upper_bound(address);
  if (it == blocks.begin()) return false;
  --it;
  return address - it->first <= it->second && size <= it->second - (address - it->first);
}

// Parses "!%x,%x" with pointer-width numbers.
bool ParseMemoryBlockName(const char* name, uintptr_t* address, size_t* size) {
  const char* p = name + 1;
  uint64_t values[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    while (*p == ' ' || *p == '\t') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    int digits = 0;
    for (;; ++p) {
      int d;
      if (*p >= '0' && *p <= '9') {
        d = *p - '0';
      } else if (*p >= 'a' && *p <= 'f') {
        d = *p - 'a' + 10;
      } else if (*p >= 'A' && *p <= 'F') {
        d = *p - 'A' + 10;
      } else {
        break;
      }
      if (values[k] > (UINT64_MAX >> 4)) return false;
      values[k] = (values[k] << 4) | static_cast<uint64_t>(d);
      ++digits;
    }
    if (digits == 0) return false;
    if (k == 0) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (values[0] > UINTPTR_MAX || values[1] > SIZE_MAX) return false;
  *address = static_cast<uintptr_t>(values[0]);
  *size = static_cast<size_t>(values[1]);
  return true;
}

// One entry of an archive's table.
struct ArchiveEntry {
  std::string strName;
  DWORD dwOffset = 0;
  DWORD dwSize = 0;
  DWORD dwPacked = 0;
};

bool ReadExactly(HANDLE h, void* buffer, DWORD size) {
  DWORD got = 0;
  return ReadFile(h, buffer, size, &got, nullptr) && got == size;
}

DWORD GetLE32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Path helpers
// ---------------------------------------------------------------------------------------------
bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::string GetBaseDirectory() {
  std::string& base = BaseDirectory();
  if (base.empty()) base = CurrentDirectoryWithSeparator();
  return base;
}

void SetBaseDirectory(const char* text) {
  if (!text || !*text) return;
  std::string dir = text;
  if (dir[0] == '"') {
    dir.erase(0, 1);
    if (dir.find('.') != std::string::npos) {
      // A quoted program path: its folder.
      GetParentPath(dir);
      BaseDirectory() = dir;
      return;
    }
  }
  if (dir.empty() || !IsSeparator(dir.back())) dir += '\\';
  BaseDirectory() = dir;
}

std::string MakeFullPath(const std::string& name) {
  std::string full;
  // A name that starts with a separator is absolute on this system (the folders of the machine
  // hang from one root); "\\server\" paths and drive paths are taken unchanged as well.
  if ((!name.empty() && IsSeparator(name[0])) || name.find(':') != std::string::npos) {
    full = name;
  } else {
    std::string base = GetBaseDirectory();
    size_t i = 0;
    for (;;) {
      if (name.compare(i, 3, "..\\") == 0 || name.compare(i, 3, "../") == 0) {
        GetParentPath(base);
        i += 3;
      } else if (name.compare(i, 2, ".\\") == 0 || name.compare(i, 2, "./") == 0) {
        i += 2;
      } else if (i < name.size() && IsSeparator(name[i])) {
        i += 1;
      } else {
        break;
      }
    }
    full = base + name.substr(i);
  }
  for (size_t i = 0; i < full.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(full[i]);
    if (IsShiftJisLead(c) && i + 1 < full.size()) {
      ++i;
      continue;
    }
    if (full[i] == '/') full[i] = '\\';
  }
  return full;
}

int GetParentPath(std::string& path) {
  const std::vector<size_t> seps = SeparatorPositions(path);
  // The server part of "\\server\..." is never cut.
  size_t keep = 0;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    keep = seps.size() >= 3 ? seps[2] + 1 : path.size();
  }
  const bool trailing = !seps.empty() && seps.back() == path.size() - 1;
  // The last separator before the final component (ignoring a trailing one).
  size_t cut = std::string::npos;
  for (size_t k = seps.size(); k-- > 0;) {
    if (trailing && seps[k] == path.size() - 1) continue;
    cut = seps[k];
    break;
  }
  if (cut == std::string::npos) {
    if (trailing || path.empty()) return 1;
    if (keep > 0) return 1;
    path += '\\';
    return 0;
  }
  if (cut + 1 < keep) return 1;
  const std::string parent = path.substr(0, cut + 1);
  if (parent == path) return 1;
  path = parent;
  return 0;
}

std::string GetFileNamePart(const std::string& path) {
  const std::vector<size_t> seps = SeparatorPositions(path);
  if (seps.empty()) return path;
  return path.substr(seps.back() + 1);
}

void ToLowerPath(char* text) {
  if (!text) return;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    if (IsShiftJisLead(*p)) {
      if (!p[1]) break;
      ++p;
      continue;
    }
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<unsigned char>(*p - 'A' + 'a');
  }
}

void ToLowerPath(std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsShiftJisLead(c)) {
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
  }
}

std::string GetWindowsDirectoryPath() {
  char buffer[MAX_PATH + 1] = {};
  const UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
  std::string dir = (n > 0 && n < MAX_PATH) ? std::string(buffer, n) : std::string();
  if (dir.empty() || !IsSeparator(dir.back())) dir += '\\';
  return dir;
}

bool CanOpenFile(const char* name) {
  if (!name || !*name) return false;
  HANDLE h = CreateFileA(MakeFullPath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::string MakeWriteTemporaryName(const std::string& path, int attempt) {
  return path + ".~" + std::to_string(GetCurrentThreadId()) + "-" + std::to_string(attempt);
}

std::string MakeMemoryBlockName(const void* address, size_t size) {
  {
    std::lock_guard<std::mutex> guard(MemoryBlockLock());
    MemoryBlocks()[reinterpret_cast<uintptr_t>(address)] = size;
  }
  char name[64];
  std::snprintf(name, sizeof(name), "!%llx,%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)),
                static_cast<unsigned long long>(size));
  return name;
}

void ForgetMemoryBlock(const void* address) {
  std::lock_guard<std::mutex> guard(MemoryBlockLock());
  MemoryBlocks().erase(reinterpret_cast<uintptr_t>(address));
}

// ---------------------------------------------------------------------------------------------
// CPackFile
// ---------------------------------------------------------------------------------------------
std::vector<std::string>& CPackFile::SearchDirectories() {
  static std::vector<std::string> s_dirs;
  return s_dirs;
}

CPackFile::CPackFile()
    : m_fp(nullptr),
      m_lpImage(nullptr),
      m_dwSize(0),
      m_lpRead(nullptr),
      m_bScrambled(0),
      m_bTemporary(0),
      m_bFromArchive(0),
      m_bMemoryBlock(0) {
  BaseDirectory() = CurrentDirectoryWithSeparator();
  std::vector<std::string>& dirs = SearchDirectories();
  dirs.clear();
  dirs.push_back(".\\");
  dirs.push_back("./Ending");
}

CPackFile::~CPackFile() {
  Close();
  ReleaseImage();
}

int CPackFile::Open(const char* name, const char* mode) {
  if (!name || !*name || !mode) return 1;
  std::string path = MakeFullPath(name);
  FILE* fp = std::fopen(HostPath(path).c_str(), mode);
  if (!fp) {
    for (const std::string& dir : SearchDirectories()) {
      path = MakeFullPath(dir + "/" + name);
      fp = std::fopen(HostPath(path).c_str(), mode);
      if (fp) break;
    }
  }
  if (!fp) return 1;
  if (m_fp) std::fclose(m_fp);
  m_fp = fp;
  m_strName = path;
  return 0;
}

// The data goes to a new file beside the target first, made exclusively (so never through a link
// or onto another file left at that name), and is then renamed onto the target's exact name in
// one step: a link at the target's name, or a file whose name differs only in case, is replaced
// or left alone, never written through; and a failed write leaves the old file as it was.
int CPackFile::Write(const char* name, const void* buffer, DWORD size) {
  if (!name || !*name) return PACK_WRITE_CANNOT_OPEN;
  const std::string path = MakeFullPath(name);
  std::string temporary;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = MakeWriteTemporaryName(path, attempt);
    h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) return PACK_WRITE_CANNOT_OPEN;
  DWORD written = 0;
  const BYTE empty = 0;
  if (!WriteFile(h, size ? buffer : &empty, size, &written, nullptr) || written != size) {
    CloseHandle(h);
    DeleteFileA(temporary.c_str());
    return PACK_WRITE_FAILED;
  }
  if (!CloseHandle(h)) {
    DeleteFileA(temporary.c_str());
    return PACK_WRITE_CLOSE_FAILED;
  }
  if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    return PACK_WRITE_CANNOT_OPEN;
  }
  return PACK_WRITE_OK;
}

int CPackFile::Print(const char* text) {
  if (!m_fp) return -1;
  if (std::fprintf(m_fp, "%s", text ? text : "") < 0) return 1;
  return 0;
}

int CPackFile::Close() {
  if (m_fp) {
    const int result = std::fclose(m_fp);
    m_fp = nullptr;
    return result;
  }
  ReleaseImage();
  return 0;
}

// The image half of Close. Read, Scramble, MakeDiskFile and the destructor release the image
// through it even while a stream is open, so that no image is ever dropped without being freed.
void CPackFile::ReleaseImage() {
  if (m_bMemoryBlock) {
    m_bMemoryBlock = 0;
  } else if (m_lpImage) {
    GlobalFree(static_cast<HGLOBAL>(m_lpImage));
  }
  m_lpImage = nullptr;
  m_dwSize = 0;
  m_lpRead = nullptr;
  m_bScrambled = 0;
  if (m_bTemporary) {
    m_bTemporary = 0;
    Delete(m_strName.c_str());
  }
  m_bFromArchive = 0;
}

FILE* CPackFile::GetStream() { return m_fp; }

int CPackFile::Read(const char* name) {
  int code = ReadOnce(name);
  if (code == PACK_READ_OK || code == PACK_READ_EMPTY_NAME) return code;
  // The search folders come next. A later "not found" does not hide why an earlier attempt
  // failed (a damaged file, a bad memory-block name).
  const std::vector<std::string> dirs = SearchDirectories();
  for (const std::string& dir : dirs) {
    const int next = ReadOnce((dir + "/" + name).c_str());
    if (next == PACK_READ_OK) return next;
    if (next != PACK_READ_NOT_FOUND || code == PACK_READ_NOT_FOUND) code = next;
  }
  return code;
}

namespace {

// Outcome of looking for a member in one archive.
enum { MEMBER_FOUND, MEMBER_ABSENT };

// Looks up member (lower-cased) in the archive open at h. On MEMBER_FOUND the entry is filled
// and checked: its bytes lie inside the archive and a packed member cannot claim more than
// its packed bytes can give.
int FindMember(HANDLE h, const std::string& member, ArchiveEntry* found, bool* packedFormat, bool* damaged) {
  DWORD sizeHigh = 0;
  const DWORD sizeLow = GetFileSize(h, &sizeHigh);
  if (sizeLow == INVALID_FILE_SIZE && sizeHigh == 0) return MEMBER_ABSENT;
  const uint64_t fileSize = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;

  BYTE magic[8];
  if (!ReadExactly(h, magic, 8)) return MEMBER_ABSENT;
  static const PackArchiveLayout kReadable[] = {PACK_LAYOUT_PLAIN, PACK_LAYOUT_LUMENS, PACK_LAYOUT_LONG};
  const PackArchiveLayout* layout = nullptr;
  for (const PackArchiveLayout& candidate : kReadable) {
    if (std::memcmp(magic, candidate.magic, 8) == 0) layout = &candidate;
  }
  if (!layout) return MEMBER_ABSENT;
  const size_t nameField = layout->nameField;
  const size_t entrySize = layout->entrySize;
  *packedFormat = layout->packed;
  BYTE countBytes[4];
  if (!ReadExactly(h, countBytes, 4)) return MEMBER_ABSENT;
  const DWORD count = GetLE32(countBytes);

  BYTE entry[PACK_MAX_ENTRY_SIZE];
  for (DWORD i = 0; i < count; ++i) {
    if (!ReadExactly(h, entry, static_cast<DWORD>(entrySize))) return MEMBER_ABSENT;
    const char* field = reinterpret_cast<const char*>(entry);
    std::string name(field, strnlen(field, nameField));
    ToLowerPath(name);
    if (name != member) continue;
    ArchiveEntry e;
    e.strName = name;
    e.dwOffset = GetLE32(entry + nameField);
    e.dwSize = GetLE32(entry + nameField + 4);
    e.dwPacked = *packedFormat ? GetLE32(entry + nameField + 8) : e.dwSize;
    const uint64_t stored = *packedFormat ? e.dwPacked : e.dwSize;
    const bool inside = static_cast<uint64_t>(e.dwOffset) + stored <= fileSize;
    // LZSS gives at most 18 bytes per 17/8 packed bytes: a larger claim is damage.
    const bool plausible = !*packedFormat || e.dwPacked == e.dwSize ||
                           static_cast<uint64_t>(e.dwSize) <= static_cast<uint64_t>(e.dwPacked) * 9 + 144;
    if (!inside || !plausible) {
      *damaged = true;
      return MEMBER_ABSENT;
    }
    *found = e;
    return MEMBER_FOUND;
  }
  return MEMBER_ABSENT;
}

}  // namespace

int CPackFile::ReadOnce(const char* name) {
  if (!name || !*name) return PACK_READ_EMPTY_NAME;
  ReleaseImage();
  m_strName = name;

  if (name[0] == '!') {
    uintptr_t address = 0;
    size_t size = 0;
    if (!ParseMemoryBlockName(name, &address, &size) || size > 0xFFFFFFFFu || !IsRegisteredBlock(address, size)) {
      return PACK_READ_BAD_MEMNAME;
    }
    m_lpImage = reinterpret_cast<BYTE*>(address);
    m_dwSize = static_cast<DWORD>(size);
    m_lpRead = m_lpImage;
    m_bMemoryBlock = 1;
    return PACK_READ_OK;
  }
  m_bMemoryBlock = 0;

  const std::string path = MakeFullPath(name);
  HANDLE h = OpenDiskFile(name);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD sizeHigh = 0;
    const DWORD size = GetFileSize(h, &sizeHigh);
    if ((size == INVALID_FILE_SIZE && sizeHigh == 0) || sizeHigh != 0) {
      m_dwSize = 0;
      CloseHandle(h);
      return PACK_READ_NO_SIZE;
    }
    m_dwSize = size;
    m_lpImage = static_cast<BYTE*>(GlobalAlloc(kImageAllocFlags, static_cast<SIZE_T>(m_dwSize) + 1));
    if (!m_lpImage) {
      m_dwSize = 0;
      CloseHandle(h);
      return PACK_READ_NO_MEMORY;
    }
    m_lpImage[m_dwSize] = 0;
    if (m_dwSize > 0 && !ReadExactly(h, m_lpImage, m_dwSize)) {
      ReleaseImage();
      CloseHandle(h);
      return PACK_READ_FAILED;
    }
    if (!CloseHandle(h)) {
      ReleaseImage();
      return PACK_READ_CLOSE_FAILED;
    }
  } else {
    // The archive walk: "<folder>.dat" beside each folder of the path, from the innermost up.
    std::string archive = path;
    bool sawDamage = false;
    bool loaded = false;
    for (;;) {
      if (GetParentPath(archive) != 0) break;
      std::string above = archive;
      if (GetParentPath(above) != 0) break;
      // A name that MakeFullPath leaves as it is (one holding ':' but no folder) has no folder
      // of its own to stand for: the cut then appends a separator instead of finding one.
      if (archive.size() > path.size() || path.compare(0, archive.size(), archive) != 0) break;
      std::string member = path.substr(archive.size());
      ToLowerPath(member);
      const std::string datPath = archive.substr(0, archive.size() - 1) + ".dat";

      HANDLE ha = CreateFileA(datPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      if (ha == INVALID_HANDLE_VALUE) continue;
      ArchiveEntry entry;
      bool packedFormat = false;
      LONG high = 0;
      if (FindMember(ha, member, &entry, &packedFormat, &sawDamage) != MEMBER_FOUND ||
          SetFilePointer(ha, static_cast<LONG>(entry.dwOffset), &high, FILE_BEGIN) != entry.dwOffset) {
        CloseHandle(ha);
        continue;
      }
      m_dwSize = entry.dwSize;
      m_bFromArchive = 1;
      m_lpImage = static_cast<BYTE*>(GlobalAlloc(kImageAllocFlags, static_cast<SIZE_T>(m_dwSize) + 1));
      if (!m_lpImage) {
        m_dwSize = 0;
        m_bFromArchive = 0;
        CloseHandle(ha);
        return PACK_READ_NO_MEMORY;
      }
      m_lpImage[m_dwSize] = 0;
      bool ok;
      if (packedFormat && entry.dwPacked != entry.dwSize) {
        smart_array<BYTE> packed;
        ok = packed.Resize(entry.dwPacked) && ReadExactly(ha, packed.GetBuffer(), entry.dwPacked);
        if (ok) {
          CLzss lzss;
          BYTE* dest = m_lpImage;
          ok = lzss.Decode(packed.GetBuffer(), entry.dwPacked, &dest, m_dwSize, false) == LZSS_OK;
        }
      } else {
        ok = m_dwSize == 0 || ReadExactly(ha, m_lpImage, m_dwSize);
      }
      if (!ok) {
        // A damaged member: the archive is passed over, and an archive further up may still
        // hold a good copy.
        sawDamage = true;
        ReleaseImage();
        CloseHandle(ha);
        continue;
      }
      if (!CloseHandle(ha)) {
        ReleaseImage();
        return PACK_READ_CLOSE_FAILED;
      }
      loaded = true;
      break;
    }
    if (!loaded) return sawDamage ? PACK_READ_FAILED : PACK_READ_NOT_FOUND;
  }

  // Scrambled images are unscrambled in place behind their marker.
  if (m_dwSize >= 4 && std::memcmp(m_lpImage, PACK_SCRAMBLE_MARKER, 4) == 0) {
    m_bScrambled = 1;
    Unscramble(m_lpImage + 4, m_dwSize - 4);
    m_lpRead = m_lpImage + 4;
  } else {
    m_bScrambled = 0;
    m_lpRead = m_lpImage;
  }
  return PACK_READ_OK;
}

HANDLE CPackFile::OpenDiskFile(const char* name) {
  if (!name || !*name) return INVALID_HANDLE_VALUE;
  // The platform's CreateFileA opens without blocking and takes regular files only.
  return CreateFileA(MakeFullPath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string CPackFile::GetName() { return m_strName; }

std::string CPackFile::GetFileName() { return GetFileNamePart(m_strName); }

std::string CPackFile::GetExtension() {
  const std::string file = GetFileName();
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return std::string();
  return file.substr(dot + 1);
}

BYTE* CPackFile::GetData() {
  if (!m_lpImage) return nullptr;
  return m_bScrambled ? m_lpImage + 4 : m_lpImage;
}

DWORD CPackFile::GetSize() { return m_bScrambled ? m_dwSize - 4 : m_dwSize; }

DWORD CPackFile::GetBytesLeft() const {
  if (!m_lpImage || !m_lpRead) return 0;
  const BYTE* end = m_lpImage + m_dwSize;
  return m_lpRead < end ? static_cast<DWORD>(end - m_lpRead) : 0;
}

int CPackFile::ReadLine(char* buffer, int size) {
  if (!m_lpImage) return PACK_LINE_NO_IMAGE;
  const BYTE* end = m_lpImage + m_dwSize;
  if (m_lpRead >= end) return PACK_LINE_END;
  if (!buffer || size <= 0) return PACK_LINE_TOO_LONG;
  const BYTE* p = m_lpRead;
  int n = 0;
  for (;;) {
    if (p >= end) {
      buffer[n] = 0;
      m_lpRead = const_cast<BYTE*>(end);
      return PACK_LINE_OK;
    }
    if (p[0] == '\r' && p + 1 < end && p[1] == '\n') {
      if (n <= size - 3) {
        buffer[n] = '\r';
        buffer[n + 1] = '\n';
        buffer[n + 2] = 0;
        m_lpRead = const_cast<BYTE*>(p + 2);
        return PACK_LINE_OK;
      }
      buffer[n] = 0;
      m_lpRead = const_cast<BYTE*>(p);
      return PACK_LINE_TOO_LONG;
    }
    if (n >= size - 1) {
      buffer[n] = 0;
      m_lpRead = const_cast<BYTE*>(p);
      return PACK_LINE_TOO_LONG;
    }
    buffer[n++] = static_cast<char>(*p++);
  }
}

int CPackFile::ReadLine(std::string& line) {
  if (!m_lpImage) return PACK_LINE_NO_IMAGE;
  const BYTE* end = m_lpImage + m_dwSize;
  if (m_lpRead >= end) return PACK_LINE_END;
  const BYTE* p = m_lpRead;
  while (p < end && !(p[0] == '\r' && p + 1 < end && p[1] == '\n')) ++p;
  line.assign(reinterpret_cast<const char*>(m_lpRead), static_cast<size_t>(p - m_lpRead));
  m_lpRead = const_cast<BYTE*>(p < end ? p + 2 : end);
  return PACK_LINE_OK;
}

int CPackFile::ReadQuotedBlock(char* dest, int size) {
  if (!dest || size <= 0) return 1;
  dest[0] = 0;
  std::string block;
  std::vector<char> work(static_cast<size_t>(size < 256 ? 256 : size) + 3);
  // One line without its break, at most 255 characters at a time.
  auto readLine = [&](std::string& out) -> bool {
    const int code = ReadLine(work.data(), 256);
    if (code != PACK_LINE_OK && code != PACK_LINE_TOO_LONG) return false;
    out = work.data();
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.erase(out.size() - 2);
    return true;
  };
  std::string line;
  if (!readLine(line)) return 1;
  if (line == "\"END\"") return 1;
  block = line.empty() ? std::string() : line.substr(1);
  while (block.empty() || block.back() != '"') {
    if (!readLine(line)) return 1;
    block += "\n";
    block += line;
  }
  block.pop_back();
  // The caller's buffer bounds the block.
  const size_t n = block.size() < static_cast<size_t>(size) ? block.size() : static_cast<size_t>(size) - 1;
  std::memcpy(dest, block.data(), n);
  dest[n] = 0;
  return 0;
}

void CPackFile::Rewind() { m_lpRead = GetData(); }

int CPackFile::ReadBytes(void* buffer, DWORD size, DWORD* copied) {
  if (copied) *copied = 0;
  if (!m_lpImage) return PACK_BYTES_NO_IMAGE;
  const DWORD left = GetBytesLeft();
  if (left == 0) return PACK_BYTES_END;
  if (size > left) size = left;
  if (size > 0) {
    if (!buffer) return PACK_BYTES_NO_IMAGE;
    std::memcpy(buffer, m_lpRead, size);
  }
  m_lpRead += size;
  if (copied) *copied = size;
  return PACK_BYTES_OK;
}

int CPackFile::Save(const char* name) { return Write(name, GetData(), GetData() ? GetSize() : 0); }

int CPackFile::Scramble() {
  if (!m_lpImage) return 1;
  if (m_bScrambled || (GetBytesLeft() >= 4 && std::memcmp(m_lpRead, PACK_SCRAMBLE_MARKER, 4) == 0)) return 1;
  const DWORD size = m_dwSize;
  if (size > 0xFFFFFFFFu - 4) return 1;
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(kImageAllocFlags, static_cast<SIZE_T>(size) + 4 + 1));
  if (!block) return 1;
  std::memcpy(block, PACK_SCRAMBLE_MARKER, 4);
  std::memcpy(block + 4, m_lpImage, size);
  Unscramble(block + 4, size);
  block[size + 4] = 0;
  ReleaseImage();
  m_lpImage = block;
  m_dwSize = size + 4;
  m_lpRead = block;
  m_bScrambled = 0;
  return 0;
}

int CPackFile::Delete(const char* name) {
  if (!name || !*name) return -1;
  return DeleteFileA(MakeFullPath(name).c_str()) ? 0 : 1;
}

int CPackFile::MakeDiskFile() {
  if (!m_lpImage) return 1;
  if (m_bFromArchive || m_bMemoryBlock) {
    char dir[MAX_PATH + 1] = {};
    char file[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    if (n == 0 || n >= MAX_PATH) return 2;
    if (GetTempFileNameA(dir, "PLK", 0, file) == 0) return 2;
    if (Save(file) != 0) {
      DeleteFileA(file);
      return 2;
    }
    ReleaseImage();
    m_bTemporary = 1;
    m_strName = file;
  } else {
    ReleaseImage();
  }
  return 0;
}

int CPackFile::ReadToVector(const char* name, std::vector<BYTE>& bytes) {
  const int code = Read(name);
  if (code == PACK_READ_OK) {
    const BYTE* data = GetData();
    bytes.assign(data, data + GetSize());
  }
  return code;
}

int CPackFile::WriteLines(const char* name, const std::vector<std::string>& lines) {
  if (!name || !*name) return 1;
  // Text files of the game end their lines with CR LF, which the line reader expects.
  std::string text;
  for (const std::string& line : lines) {
    text.reserve(text.size() + line.size() + 8);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\n' && (i == 0 || line[i - 1] != '\r')) text += '\r';
      text += line[i];
    }
  }
  if (text.size() > 0xFFFFFFFFu) return 2;
  // Written as Write writes: never through a link at the name, and the old file stays whole
  // until the new one is.
  const int code = Write(name, text.data(), static_cast<DWORD>(text.size()));
  if (code == PACK_WRITE_OK) return 0;
  return code == PACK_WRITE_CANNOT_OPEN ? 1 : 2;
}

int CPackFile::WriteVector(const char* name, const std::vector<BYTE>& bytes) {
  return Write(name, bytes.data(), static_cast<DWORD>(bytes.size()));
}
