// kernel32 files: Windows paths, dispositions, reads and seeks, find handles, temporary names,
// page-file mappings and global memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "win32.h"

namespace {

// Each test works in a fresh folder under the test's scratch folder and returns to it after.
class FilesTest : public ::testing::Test {
 protected:
  // mkdtemp creates a uniquely named folder relative to the current folder; the current folder is
  // saved first, and only then does the test move into the new one, so every relative name used by
  // the test lands inside it.
  void SetUp() override {
    char pattern[] = "filesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // dir_ is relative to home_, so the test must return there before removing it; removing from
  // inside the folder would name the wrong path.
  void TearDown() override {
    ASSERT_EQ(chdir(home_.c_str()), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Binary mode writes the text byte for byte, with no newline translation.
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  // A file that cannot be opened reads as an empty string, so checks that a file is absent use
  // access instead.
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every open in these tests shares reading, passes no security attributes and uses normal
  // attributes; only the access and the disposition vary.
  static HANDLE Open(const char* name, DWORD access, DWORD disposition) {
    return CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::string dir_;
  std::string home_;
};

TEST_F(FilesTest, WindowsPathsResolveWithBackslashesAndWithoutRegardToCase) {
  ASSERT_EQ(mkdir("Data", 0777), 0);
  ASSERT_EQ(mkdir("Data/Stage", 0777), 0);
  WriteText("Data/Stage/Ball.BMP", "ball");
  WriteText("Data/param.txt", "param");
  char cwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
  // The absolute path repeats the working folder and then names the file with a different case in
  // each component.
  std::string absolute = std::string(cwd) + "\\data\\STAGE\\ball.bmp";
  // Forward slashes become backslashes, so the whole absolute path is written the Windows way.
  for (char& c : absolute) c = c == '/' ? '\\' : c;
  // Covers a ".\" prefix, all capitals, forward slashes, a ".." step inside the path and doubled
  // backslashes.
  const char* names[] = {".\\Data\\param.txt", "DATA\\PARAM.TXT", "data/Param.txt", "Data\\Stage\\..\\param.txt",
                         ".\\data\\stage\\BALL.bmp", absolute.c_str(), "Data\\\\Stage\\\\Ball.BMP"};
  for (const char* name : names) {
    HANDLE file = Open(name, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    char buffer[16] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr)) << name;
    // The list names both files, so either content is accepted.
    EXPECT_TRUE(std::string(buffer, got) == "param" || std::string(buffer, got) == "ball") << name;
    EXPECT_TRUE(CloseHandle(file));
  }
  // Going up from the test folder with "..\" works too.
  ASSERT_EQ(chdir("Data"), 0);
  // "..\" here climbs above the current folder into the test folder, with a different case in the
  // file name.
  HANDLE up = Open("..\\data\\PARAM.txt", GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(up, INVALID_HANDLE_VALUE);
  CloseHandle(up);
  ASSERT_EQ(chdir(".."), 0);

  // A missing file and a missing folder give Windows' two errors.
  EXPECT_EQ(Open("Data\\nothing.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // A missing last component reports FILE_NOT_FOUND, whereas a missing folder on the way reports
  // PATH_NOT_FOUND.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Open("Nowhere\\param.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // An empty name and a null name are both refused; the error code is not checked for these.
  EXPECT_EQ(Open("", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(nullptr, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // A folder is not a file.
  EXPECT_EQ(Open("data", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // Opening a folder as a file reports ACCESS_DENIED, not FILE_NOT_FOUND.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FilesTest, CreatingAFileResolvesItsParentFoldersWithoutRegardToCase) {
  ASSERT_EQ(mkdir("Save", 0777), 0);
  // The parent folder is spelled "SAVE" but exists on disk as "Save"; only the new file's own name
  // takes the caller's spelling.
  HANDLE file = Open(".\\SAVE\\New.dat", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(file, "abc", 3, &put, nullptr));
  EXPECT_EQ(put, 3u);
  CloseHandle(file);
  EXPECT_EQ(ReadText("Save/New.dat"), "abc");  // the caller's spelling of the new name is kept
  // An existing file of another spelling is the same file.
  file = Open("save\\NEW.DAT", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS on an existing file still succeeds, but it sets ERROR_ALREADY_EXISTS and empties
  // the file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(file);
  EXPECT_EQ(ReadText("Save/New.dat"), "");
  // No second file with the caller's other spelling is created beside the first.
  EXPECT_EQ(access("Save/NEW.DAT", F_OK), -1);
}

TEST_F(FilesTest, DispositionsFollowWindows) {
  struct Case {
    const char* label;
    bool exists;
    DWORD access;
    DWORD disposition;
    bool opens;
    DWORD error;           // GetLastError afterwards
    const char* contents;  // file contents afterwards (nullptr: no file)
  };
  // Each row names whether a file holding "old" exists beforehand, the access and disposition, and
  // what should follow; a null contents value means no file may exist afterwards.
  const Case cases[] = {
      {"CREATE_NEW on missing", false, GENERIC_WRITE, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"CREATE_NEW on existing", true, GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"CREATE_ALWAYS on missing", false, GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {"CREATE_ALWAYS on existing", true, GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"OPEN_EXISTING on missing", false, GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"OPEN_EXISTING on existing", true, GENERIC_READ, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"OPEN_ALWAYS on missing", false, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"OPEN_ALWAYS on existing", true, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"TRUNCATE_EXISTING on missing", false, GENERIC_WRITE, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"TRUNCATE_EXISTING on existing", true, GENERIC_WRITE, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
      {"TRUNCATE_EXISTING without write", true, GENERIC_READ, TRUNCATE_EXISTING, false, ERROR_INVALID_PARAMETER, "old"},
      {"unknown disposition", true, GENERIC_READ, 99, false, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const Case& c : cases) {
    // Each case starts from a clean state, with the file removed and then written again only where
    // the case says it exists.
    unlink("f.bin");
    if (c.exists) WriteText("f.bin", "old");
    // A stale error value is planted, so a successful open has to set the error itself, to
    // ERROR_SUCCESS or ERROR_ALREADY_EXISTS, for the row to pass.
    SetLastError(12345);
    HANDLE file = Open("f.bin", c.access, c.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.label;
    EXPECT_EQ(GetLastError(), c.error) << c.label;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (c.contents) {
      EXPECT_EQ(ReadText("f.bin"), c.contents) << c.label;
    } else {
      EXPECT_EQ(access("f.bin", F_OK), -1) << c.label;
    }
  }
}

// A FIFO (or a device) at a file's name would block the open or the reads for ever; it counts
// as a missing file, for reading and for writing, and nothing waits for a writer.
TEST_F(FilesTest, ANonRegularFileAtAFilesNameCountsAsMissing) {
  // A FIFO and a symbolic link to a character device stand at file names in the test folder.
  ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero.dat"), 0);
  const struct {
    const char* name;
    DWORD access;
    DWORD disposition;
  } cases[] = {
      {"pipe.dat", GENERIC_READ, OPEN_EXISTING},
      {"PIPE.DAT", GENERIC_READ, OPEN_EXISTING},
      {"pipe.dat", GENERIC_WRITE, OPEN_EXISTING},
      {"pipe.dat", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
      {"pipe.dat", GENERIC_WRITE, CREATE_ALWAYS},
      {"zero.dat", GENERIC_READ, OPEN_EXISTING},
      {"/dev/null", GENERIC_READ, OPEN_EXISTING},
  };
  // Even dispositions that would create or replace a file must leave the FIFO in place and report
  // FILE_NOT_FOUND, without blocking.
  for (const auto& c : cases) {
    SetLastError(12345);
    HANDLE file = Open(c.name, c.access, c.disposition);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE) << c.name << " " << c.disposition;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << c.name << " " << c.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // A reader on the other end changes nothing.
  const int reader = open("pipe.dat", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Open("pipe.dat", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  close(reader);
  // A plain file still opens, and reads as before (blocking reads, not short ones).
  WriteText("plain.dat", "abc");
  HANDLE plain = Open("plain.dat", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  char text[4] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(plain, text, 3, &got, nullptr));
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(text, "abc");
  CloseHandle(plain);
}

// Replacing moves take the new name's last component as written: a link there is replaced, not
// followed, and a name differing only in case is a different entry.
TEST_F(FilesTest, MoveFileExReplacesTheExactNameInOneStep) {
  // victim.txt is reachable through two links: Sub/target.txt and OTHER.TXT.
  WriteText("victim.txt", "keep");
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  ASSERT_EQ(symlink("../victim.txt", "Sub/target.txt"), 0);
  ASSERT_EQ(symlink("victim.txt", "OTHER.TXT"), 0);
  WriteText("a.tmp", "one");
  // The folder is found as "Sub" despite the case, and the link target.txt is itself replaced by a
  // regular file; its target is left alone.
  EXPECT_TRUE(MoveFileExA("a.tmp", "sub\\target.txt", MOVEFILE_REPLACE_EXISTING));
  WriteText("b.tmp", "two");
  // No entry is spelled exactly "other.txt", so a new file of that name appears beside the
  // OTHER.TXT link rather than replacing it.
  EXPECT_TRUE(MoveFileExA("b.tmp", ".\\other.txt", MOVEFILE_REPLACE_EXISTING));
  // victim.txt still holding "keep" shows that neither move wrote through a link.
  EXPECT_EQ(ReadText("victim.txt"), "keep");
  EXPECT_EQ(ReadText("Sub/target.txt"), "one");
  EXPECT_EQ(ReadText("other.txt"), "two");
  struct stat st;
  ASSERT_EQ(lstat("Sub/target.txt", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(lstat("OTHER.TXT", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(access("a.tmp", F_OK), -1);
  // Without the flag it is MoveFileA, which never replaces.
  WriteText("c.tmp", "three");
  // Without MOVEFILE_REPLACE_EXISTING, an existing destination makes the move fail.
  EXPECT_FALSE(MoveFileExA("c.tmp", "other.txt", 0));
  EXPECT_FALSE(MoveFileExA("missing.tmp", "x.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileExA("c.tmp", "no\\such\\x.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A destination that names a folder, ending in a backslash, is refused.
  EXPECT_FALSE(MoveFileExA("c.tmp", "sub\\", MOVEFILE_REPLACE_EXISTING));
  // The failed moves left the source file and its contents in place.
  EXPECT_EQ(ReadText("c.tmp"), "three");
}

TEST_F(FilesTest, ReadsWritesSeeksAndSizes) {
  WriteText("data.bin", "0123456789");
  HANDLE file = Open("data.bin", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Preset to 99 to show that GetFileSize writes the high half, 0 for a 10-byte file.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);
  char buffer[32] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(file, buffer, 4, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "0123");
  // A read across the end succeeds with the bytes there are; at the end it reads 0 bytes.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "456789");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(got, 0u);

  // Seeks relative to each origin: start plus 2 gives 2, then 2 plus 3 gives 5, then the end (10)
  // minus 1 gives 9.
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_END), 9u);
  ASSERT_TRUE(ReadFile(file, buffer, 1, &got, nullptr));
  EXPECT_EQ(buffer[0], '9');
  EXPECT_EQ(SetFilePointer(file, 20, nullptr, FILE_BEGIN), 20u);  // past the end is allowed
  ASSERT_TRUE(ReadFile(file, buffer, 1, &got, nullptr));
  EXPECT_EQ(got, 0u);
  // From position 20, moving by -30 would give -10, so the call fails with NEGATIVE_SEEK and
  // INVALID_SET_FILE_POINTER.
  EXPECT_EQ(SetFilePointer(file, -30, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // 7 is not one of the three move methods, so the call is refused.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  LONG moveHigh = 0;
  // With a high-part pointer given, the upper 32 bits of the new position are written back, and
  // they are 0 here.
  EXPECT_EQ(SetFilePointer(file, 4, &moveHigh, FILE_BEGIN), 4u);
  EXPECT_EQ(moveHigh, 0);

  // A read-only handle does not write.
  DWORD put = 0;
  // The handle was opened for reading only, so a write is refused with ACCESS_DENIED.
  EXPECT_FALSE(WriteFile(file, "x", 1, &put, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(file));

  // Closed and unknown handles fail cleanly.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(file, buffer, 1, &got, nullptr));
  // A failed read still sets the byte count to 0.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buffer, 1, &got, nullptr));
  // INVALID_HANDLE_VALUE and a null handle are refused like closed handles.
  EXPECT_FALSE(CloseHandle(nullptr));

  // Writing in the middle, then reading back through another handle.
  file = Open("data.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFilePointer(file, 3, nullptr, FILE_BEGIN);
  // Bytes 3 to 5, which hold "345", are overwritten in place with "abc".
  EXPECT_TRUE(WriteFile(file, "abc", 3, &put, nullptr));
  SetFilePointer(file, 0, nullptr, FILE_END);
  // Appending at the end makes 11 bytes in all: "012abc6789Z".
  EXPECT_TRUE(WriteFile(file, "Z", 1, &put, nullptr));
  EXPECT_EQ(GetFileSize(file, nullptr), 11u);
  CloseHandle(file);
  EXPECT_EQ(ReadText("data.bin"), "012abc6789Z");
}

TEST_F(FilesTest, AttributesDeletionAndFolders) {
  ASSERT_EQ(mkdir("Folder", 0777), 0);
  WriteText("Folder/File.txt", "x");
  // Attribute lookups resolve names without regard to case, as file opens do.
  EXPECT_EQ(GetFileAttributesA("folder") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  const DWORD fileAttributes = GetFileAttributesA("FOLDER\\file.TXT");
  EXPECT_NE(fileAttributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(fileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesA("missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_FALSE(DeleteFileA("folder"));  // folders are not deleted as files
  EXPECT_TRUE(DeleteFileA("folder\\FILE.txt"));
  EXPECT_EQ(access("Folder/File.txt", F_OK), -1);
  // Deleting a file that is already gone reports FILE_NOT_FOUND; a missing folder on the way, as
  // in the next call, reports PATH_NOT_FOUND.
  EXPECT_FALSE(DeleteFileA("folder\\FILE.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFileA("gone\\FILE.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // GetCurrentDirectoryA: POSIX text; too small a buffer answers the size needed.
  char cwd[MAX_PATH];
  // On success the result is the text's length without its terminator.
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, cwd);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(cwd[0], '/');
  EXPECT_EQ(std::string(cwd).size(), length);
  // A buffer that is too small, whether of size 0 or 2, gets back the size needed including the
  // terminator; a 6-character folder gives 7.
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), length + 1);
  char tiny[2];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), length + 1);

  char windows[MAX_PATH];
  // Only a non-zero length is checked for the Windows folder.
  EXPECT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  char module[MAX_PATH];
  const DWORD moduleLength = GetModuleFileNameA(nullptr, module, MAX_PATH);
  ASSERT_GT(moduleLength, 0u);
  // The module name is the path of this test executable.
  EXPECT_NE(std::string(module).find("platform_files_test"), std::string::npos);
  char cut[8];
  // A too-small buffer is filled and cut with a terminator at its last byte; the result equals the
  // buffer size, and the error is INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), sizeof cut);
  EXPECT_EQ(cut[sizeof cut - 1], '\0');
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  // The executable's own module handle gives the same name as a null handle.
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), module, MAX_PATH), moduleLength);
}

// Collects the names in the order the find handle gives them, with their attributes if asked;
// returns an empty list when FindFirstFileA fails. Ending must report NO_MORE_FILES, and the
// handle is closed each time.
std::vector<std::string> FindAll(const char* pattern, std::vector<DWORD>* attributes = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(data.cFileName);
    if (attributes) attributes->push_back(data.dwFileAttributes);
  } while (FindNextFileA(find, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  return names;
}

TEST_F(FilesTest, FindMatchesWildcardsWithoutRegardToCase) {
  ASSERT_EQ(mkdir("Pack", 0777), 0);
  ASSERT_EQ(mkdir("Pack/Sub", 0777), 0);
  WriteText("Pack/a.PLK", "1");
  WriteText("Pack/b.plk", "22");
  WriteText("Pack/readme", "333");
  WriteText("Pack/c.plk.bak", "");
  WriteText("Pack/ab.txt", "");

  typedef std::vector<std::string> Names;
  struct Case {
    const char* pattern;
    Names expected;
  };
  // Results list "." and ".." first, then the names sorted without regard to case, so "Sub"
  // follows "readme". "*.*" also matches names without a dot, "readme.*" matches "readme", and
  // "*.plk" does not match "c.plk.bak".
  const Case cases[] = {
      {"pack\\*.*", {".", "..", "a.PLK", "ab.txt", "b.plk", "c.plk.bak", "readme", "Sub"}},
      {"PACK\\*", {".", "..", "a.PLK", "ab.txt", "b.plk", "c.plk.bak", "readme", "Sub"}},
      {".\\Pack\\*.plk", {"a.PLK", "b.plk"}},
      {"Pack\\?.plk", {"a.PLK", "b.plk"}},
      {"Pack\\??.*", {"ab.txt"}},
      {"Pack\\s?B", {"Sub"}},
      {"Pack\\README", {"readme"}},
      {"Pack\\readme.*", {"readme"}},
      {"Pack\\*.bak", {"c.plk.bak"}},
      {"Pack\\sub", {"Sub"}},
      {"Pack\\*.none", {}},
      {"Nowhere\\*.*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindAll(c.pattern), c.expected) << c.pattern;
  }
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA("Pack\\*.none", &data), INVALID_HANDLE_VALUE);
  // No match in an existing folder reports FILE_NOT_FOUND, while a missing folder reports
  // PATH_NOT_FOUND.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA("Nowhere\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // Sizes and folder flags; the working folder is searched with a bare pattern.
  ASSERT_EQ(chdir("Pack"), 0);
  std::vector<DWORD> attributes;
  // A bare pattern searches the working folder; the 8 entries include "." and "..".
  Names names = FindAll("*", &attributes);
  ASSERT_EQ(names.size(), 8u);
  for (size_t i = 0; i < names.size(); ++i) {
    const bool folder = names[i] == "." || names[i] == ".." || names[i] == "Sub";
    // Only ".", ".." and Sub carry the folder attribute.
    EXPECT_EQ((attributes[i] & FILE_ATTRIBUTE_DIRECTORY) != 0, folder) << names[i];
  }
  HANDLE find = FindFirstFileA("b.*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // b.plk holds "22", so its low size is 2.
  EXPECT_EQ(data.nFileSizeLow, 2u);
  EXPECT_FALSE(FindNextFileA(find, &data));
  EXPECT_TRUE(FindClose(find));
  // A find handle that is already closed cannot be closed again.
  EXPECT_FALSE(FindClose(find));
  ASSERT_EQ(chdir(".."), 0);
}

TEST_F(FilesTest, TemporaryNames) {
  char path[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, path), 0u);
  // The temporary path ends with a separator, so a file name can be appended to it directly.
  EXPECT_EQ(path[std::string(path).size() - 1], '/');

  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  char name[MAX_PATH];
  // A given number only forms the name: prefix (3 characters) + hex + ".TMP".
  EXPECT_EQ(GetTempFileNameA(cwd, "PLKX", 0x1A2B, name), 0x1A2Bu);
  // The prefix is cut to 3 characters, the number becomes uppercase hex, and "/" joins the folder
  // and the name: "PLK" plus "1A2B" plus ".TMP".
  EXPECT_EQ(std::string(name), std::string(cwd) + "/PLK1A2B.TMP");
  // A name formed from a given number does not create a file.
  EXPECT_EQ(access(name, F_OK), -1);
  EXPECT_EQ(GetTempFileNameA(".\\", "PLK", 0xABC, name), 0xABCu);
  // A folder that already ends in a separator gets no second one, and it is kept as written,
  // backslash and all.
  EXPECT_EQ(std::string(name), ".\\PLKABC.TMP");

  // Number 0: a fresh name whose file now exists (empty); two calls give two files.
  std::set<std::string> made;
  for (int i = 0; i < 2; ++i) {
    UINT number = GetTempFileNameA(cwd, "PLK", 0, name);
    ASSERT_NE(number, 0u);
    EXPECT_EQ(access(name, F_OK), 0);
    // The fresh name lies in the given folder and starts with the prefix.
    EXPECT_EQ(std::string(name).rfind(std::string(cwd) + "/PLK", 0), 0u);
    made.insert(name);
  }
  EXPECT_EQ(made.size(), 2u);
  // A folder that does not exist, or a null folder, gives 0.
  EXPECT_EQ(GetTempFileNameA("missing-folder", "PLK", 0, name), 0u);
  EXPECT_EQ(GetTempFileNameA(nullptr, "PLK", 0, name), 0u);
}

TEST(MemoryTest, PageFileMappingsArePlainMemory) {
  // INVALID_HANDLE_VALUE asks for memory that no file backs: 4096 bytes, read and write.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(mapping, nullptr);
  // A size of 0 maps the whole mapping; the memory starts zero-filled.
  auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(view[i], 0);
  view[4095] = 7;
  // The view stays valid after the mapping handle is closed.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_EQ(view[4095], 7);
  // Two views of one offset are one address here; each unmapping takes one view away.
  HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
  void* first = MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 0);
  // A second view of the same offset returns the same address as the first.
  EXPECT_EQ(MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 0), first);
  CloseHandle(again);
  EXPECT_TRUE(UnmapViewOfFile(first));
  EXPECT_TRUE(UnmapViewOfFile(first));
  // Each view needs its own unmapping: two calls succeed for the two views, and a third fails.
  EXPECT_FALSE(UnmapViewOfFile(first));
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  // A mapping with no file needs a non-zero size.
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr);
  // An offset of 32 lies past a 16-byte mapping, so no view is made.
  EXPECT_EQ(MapViewOfFile(small, FILE_MAP_WRITE, 0, 32, 0), nullptr);
  CloseHandle(small);
}

TEST(MemoryTest, GlobalMemory) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_NE(block, nullptr);
  // GlobalSize reports the requested size, and GMEM_ZEROINIT makes the block start zeroed.
  EXPECT_EQ(GlobalSize(block), 100u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0);
  bytes[99] = 1;
  EXPECT_FALSE(GlobalUnlock(block));  // unlocked now
  // A FALSE result with NO_ERROR means the lock count reached zero, not that the call failed.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GlobalFree(block), nullptr);
  // Once the block is freed, its size reads as 0.
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalFree(block), block);  // a second free fails and answers the handle
  // Fixed memory (as the pack code asks for) is usable through the handle itself.
  auto* fixed = static_cast<char*>(GlobalAlloc(GMEM_NOCOMPACT, 10));
  ASSERT_NE(fixed, nullptr);
  fixed[9] = 'x';
  // Locking fixed memory returns the same pointer as the handle itself.
  EXPECT_EQ(GlobalLock(fixed), fixed);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  // Freeing a null handle returns null.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

}  // namespace
