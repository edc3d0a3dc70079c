// Windows path text to POSIX paths (the rules are written down in win32.h).
#pragma once

#include <string>

#include "win32.h"

namespace vz {

struct ResolvedPath {
  std::string path;          // POSIX path (relative paths stay relative to the current folder)
  bool parentExists = false;  // every folder before the last component was found
  bool exists = false;        // the last component was found too
};

// False for a null or empty name (nothing to resolve).
bool ResolvePath(LPCSTR windowsPath, ResolvedPath* out);

// Splits at the last '\' or '/': the folder part (without the separator; "" for none, "/" for the
// root) and the last component.
void SplitLastComponent(const std::string& windowsPath, std::string* folder, std::string* name);

// Windows-style name comparison: ASCII letters without regard to case.
bool EqualNoCase(const std::string& a, const std::string& b);

// Maps an errno value to the nearest Windows error code.
DWORD ErrorFromErrno(int error);

}  // namespace vz
