/*
 * Turns Windows path text into a POSIX path whose components carry the real case of existing
 * entries. ResolvePath strips a drive letter and splits at either separator. It then walks the
 * components from the root or from the current folder. Each component is tried exactly with lstat,
 * then by a case-blind scan of its folder (FindNoCase). Once one is missing, the rest are appended
 * unchecked. The result reports whether the folder chain and the last component were found.
 * SplitLastComponent and ErrorFromErrno are separate helpers for callers.
 */
#include "paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vz {
namespace {

// Only 'A' to 'Z' fold, so bytes outside ASCII compare exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `folder` equal to `name` without regard to case; the smallest such name when
// several differ only in case, so the choice does not depend on the folder's order.
bool FindNoCase(const std::string& folder, const std::string& name, std::string* found) {
  // An empty folder is the current folder, as for the first component of a relative path.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (struct dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    // Example: with entries "README" and "readme" and the name "Readme", both match and "README"
    // is kept because it sorts first byte by byte.
    if (EqualNoCase(entryName, name) && (!any || entryName < *found)) {
      *found = entryName;
      any = true;
    }
  }
  closedir(dir);
  return any;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Keeps the root from doubling its slash: "/" and "a" give "/a".
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool ResolvePath(LPCSTR windowsPath, ResolvedPath* out) {
  *out = ResolvedPath();
  // out has already been reset, so a false return leaves both flags false and the path empty.
  if (!windowsPath || !*windowsPath) return false;
  std::string text = windowsPath;
  // A drive letter names the one file system there is.
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    // "C:\dir\a.txt" becomes "\dir\a.txt", which is absolute; "C:a.txt" becomes "a.txt", which
    // stays relative.
    text.erase(0, 2);
  }
  const bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  std::vector<std::string> parts;
  std::string part;
  // Runs of separators give no empty components: "\\a\\\\b" splits into "a" and "b".
  for (char c : text) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  std::string current = absolute ? "/" : "";
  bool found = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    const bool last = i + 1 == parts.size();
    if (!found) {  // below a missing folder nothing can exist
      current = Join(current, name);
      continue;
    }
    // "." and ".." are kept as written, not collapsed, and the joined path must be a folder.
    if (name == "." || name == "..") {
      current = Join(current, name);
      found = IsDirectory(current.empty() ? "." : current);
      if (!last && !found) out->parentExists = false;
      continue;
    }
    std::string exact = Join(current, name);
    if (Exists(exact)) {
      current = exact;
      continue;
    }
    std::string match;
    if (FindNoCase(current, name, &match)) {
      current = Join(current, match);
      continue;
    }
    // The last component is missing but its folder was found. The caller's spelling is kept, with
    // exists false, as when a new file is about to be created.
    current = exact;
    found = false;
    if (last) {
      out->parentExists = true;
      out->path = current;
      return true;
    }
  }
  // A path with no components, such as "C:" alone, resolves to the current folder.
  if (current.empty()) current = ".";
  out->path = current;
  out->exists = found;
  out->parentExists = found;
  if (!found) {
    // A missing folder somewhere before the last component.
    out->parentExists = false;
  }
  return true;
}

void SplitLastComponent(const std::string& windowsPath, std::string* folder, std::string* name) {
  size_t slash = windowsPath.find_last_of("\\/");
  if (slash == std::string::npos) {
    *folder = "";
    *name = windowsPath;
    return;
  }
  *folder = slash == 0 ? windowsPath.substr(0, 1) : windowsPath.substr(0, slash);
  *name = windowsPath.substr(slash + 1);
}

// Any errno not listed becomes ERROR_INVALID_FUNCTION.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace vz
