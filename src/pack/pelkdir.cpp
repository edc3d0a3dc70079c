// The archive directory walker.
#include "pack/pelkdir.h"

#include <cstring>

#include "pack/pelkfile.h"

namespace {

// A short read counts as a failure, so a truncated archive never yields a partly filled buffer.
bool ReadExactly(HANDLE h, void* buffer, DWORD size) {
  DWORD got = 0;
  return ReadFile(h, buffer, size, &got, nullptr) && got == size;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// By default the walker lists files only and descends into sub-folders and archives.
CPackDir::CPackDir()
    : m_strPattern("*.*"),
      m_hFind(INVALID_HANDLE_VALUE),
      m_bRecursive(1),
      m_bArchives(1),
      m_pChild(nullptr),
      m_bListFolders(0),
      m_bIsFolder(0),
      m_hArchive(INVALID_HANDLE_VALUE),
      m_dwLeft(0),
      m_bWideEntries(0) {}

CPackDir::~CPackDir() { Close(); }

void CPackDir::SetPattern(const char* pattern) {
  // Closing drops the open handles and the child walker, so the next FindNext starts again from
  // the folder's first entry.
  Close();
  m_strPattern = pattern ? pattern : "";
}

void CPackDir::SetDirectory(const char* folder) {
  m_strDir = folder ? folder : "";
  // Only one trailing separator is trimmed, so joining with "\\" does not double it: "data\\"
  // becomes "data".
  if (!m_strDir.empty() && (m_strDir.back() == '\\' || m_strDir.back() == '/')) m_strDir.pop_back();
}

void CPackDir::Close() {
  if (m_hFind != INVALID_HANDLE_VALUE) {
    FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
  }
  if (m_hArchive != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hArchive);
    m_hArchive = INVALID_HANDLE_VALUE;
  }
  m_dwLeft = 0;
  // Deleting the child runs its destructor, which closes its own handles and any grandchild in
  // turn.
  delete m_pChild;
  m_pChild = nullptr;
}

// A '*' matches any run of characters and a '?' matches one character. Other characters compare
// without regard to ASCII case, and the whole name must be used. For "*.dat" against "Pic.DAT",
// the stars are skipped, then ".dat" is tried at each position until the suffix ".DAT" matches.
bool CPackDir::WildcardMatch(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (!*pattern) return true;
      for (;; ++name) {
        if (WildcardMatch(pattern, name)) return true;
        if (!*name) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' && LowerAscii(*pattern) != LowerAscii(*name)) return false;
    ++pattern;
    ++name;
  }
  return *name == 0;
}

// Returns 0 with a full path in name and m_bIsFolder set, or 1 after closing when everything is
// exhausted. A child walker or an open archive is drained first, so their contents appear right
// where the folder or archive was met.
int CPackDir::FindNext(std::string& name) {
  for (;;) {
    // 1. The sub-folder being listed.
    if (m_pChild) {
      if (m_pChild->FindNext(name) == 0) {
        m_bIsFolder = m_pChild->m_bIsFolder;
        return 0;
      }
      delete m_pChild;
      m_pChild = nullptr;
    }

    // 2. The archive being listed.
    if (m_hArchive != INVALID_HANDLE_VALUE) {
      while (m_dwLeft > 0) {
        --m_dwLeft;
        const PackArchiveLayout& layout = m_bWideEntries ? PACK_LAYOUT_LUMENS : PACK_LAYOUT_DIR;
        BYTE entry[PACK_MAX_ENTRY_SIZE];
        if (!ReadExactly(m_hArchive, entry, layout.entrySize)) {
          // A truncated entry table ends this archive's listing.
          m_dwLeft = 0;
          break;
        }
        const char* field = reinterpret_cast<const char*>(entry);
        // The name field may lack a terminator, so strnlen keeps the name within nameField.
        const std::string member(field, strnlen(field, layout.nameField));
        // Names from wide archives are recorded before the pattern test, so non-matching members
        // are kept too.
        if (m_bWideEntries) m_vecNames.push_back(member);
        if (member.empty() || !WildcardMatch(m_strPattern.c_str(), member.c_str())) continue;
        // Members appear as files of a folder named after the archive without its extension.
        const std::string path = m_strArchiveDir + member;
        // A file of the same path on disk is listed by the disk walk instead.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        name = path;
        m_bIsFolder = 0;
        return 0;
      }
      CloseHandle(m_hArchive);
      m_hArchive = INVALID_HANDLE_VALUE;
    }

    // 3. The next entry of the folder.
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof(data));
    if (m_hFind == INVALID_HANDLE_VALUE) {
      // The folder is always enumerated with "*.*" and the pattern is applied later, so
      // sub-folders and archives are reached whatever the pattern.
      m_hFind = FindFirstFileA((m_strDir + "\\*.*").c_str(), &data);
      if (m_hFind == INVALID_HANDLE_VALUE) break;
    } else if (!FindNextFileA(m_hFind, &data)) {
      break;
    }
    // This forces termination in case the name filled the whole buffer.
    data.cFileName[MAX_PATH - 1] = 0;
    const std::string entryName = data.cFileName;
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder && (entryName == "." || entryName == "..")) continue;

    // 4. A sub-folder.
    if (isFolder && !m_bListFolders) {
      if (m_bRecursive) {
        m_pChild = new CPackDir;
        m_pChild->m_strPattern = m_strPattern;
        m_pChild->m_bRecursive = m_bRecursive;
        m_pChild->m_bArchives = m_bArchives;
        m_pChild->m_bListFolders = m_bListFolders;
        // The child inherits the settings; the next pass of the loop lists it through step 1.
        m_pChild->SetDirectory((m_strDir + "\\" + entryName).c_str());
      }
      continue;
    }

    // 5. An archive stands for a folder of its members.
    if (!isFolder && m_bArchives && m_bRecursive && WildcardMatch("*.dat", entryName.c_str())) {
      const std::string path = m_strDir + "\\" + entryName;
      HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        BYTE magic[8];
        BYTE count[4];
        const bool read = ReadExactly(h, magic, 8);
        const bool ex = read && std::memcmp(magic, PACK_MAGIC_DIR, 8) == 0;
        const bool lumens = read && std::memcmp(magic, PACK_MAGIC_LUMENS, 8) == 0;
        if ((ex || lumens) && ReadExactly(h, count, 4)) {
          m_hArchive = h;
          // The member count is stored little-endian.
          m_dwLeft = static_cast<DWORD>(count[0]) | (static_cast<DWORD>(count[1]) << 8) |
                     (static_cast<DWORD>(count[2]) << 16) | (static_cast<DWORD>(count[3]) << 24);
          m_bWideEntries = lumens ? 1 : 0;
          // Dropping the last four characters strips ".dat", so "data\\pics.dat" gives
          // "data\\pics\\".
          m_strArchiveDir = m_strDir + "\\" + entryName.substr(0, entryName.size() - 4) + "\\";
          continue;
        }
        CloseHandle(h);
      }
    }

    // 6. An ordinary entry.
    if (WildcardMatch(m_strPattern.c_str(), entryName.c_str())) {
      name = m_strDir + "\\" + entryName;
      m_bIsFolder = isFolder ? 1 : 0;
      return 0;
    }
  }
  // 7. The walk is over.
  Close();
  return 1;
}
