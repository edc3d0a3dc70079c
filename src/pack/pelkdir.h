// Walks the entries under a folder that match a wildcard pattern, descending into sub-folders
// and into the ".dat" archives it meets, so that archive members show under their disk paths.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

class CPackDir {
 public:
  CPackDir();
  virtual ~CPackDir();
  CPackDir(const CPackDir&) = delete;
  CPackDir& operator=(const CPackDir&) = delete;

  void SetPattern(const char* pattern);
  void SetDirectory(const char* folder);
  void SetRecursive(bool flag) { m_bRecursive = flag ? 1 : 0; }
  void SetArchives(bool flag) { m_bArchives = flag ? 1 : 0; }
  void SetListFolders(bool flag) { m_bListFolders = flag ? 1 : 0; }
  bool IsFolder() const { return m_bIsFolder != 0; }

  // 0 with the next entry's path in name; 1 when the walk is over (everything closed again).
  int FindNext(std::string& name);
  void Close();

  static bool WildcardMatch(const char* pattern, const char* name);

  std::vector<std::string> m_vecNames;
  std::string m_strPattern;
  std::string m_strDir;
  HANDLE m_hFind;
  BYTE m_bRecursive;
  BYTE m_bArchives;
  CPackDir* m_pChild;
  BYTE m_bListFolders;
  BYTE m_bIsFolder;
  HANDLE m_hArchive;
  DWORD m_dwLeft;
  BYTE m_bWideEntries;
  std::string m_strArchiveDir;
};
