// The archive directory walker.
#include <gtest/gtest.h>

#include <algorithm>

#include "pack/pelkdir.h"
#include "pack_test_util.h"

using namespace packtest;
using pelkpack::Format;

namespace {

class PackDirTest : public ScratchTest {
 protected:
  // Collects FindNext results until it stops returning 0, marking folders. Sorting makes the check
  // independent of walk order, and the 1000 cap ends a walk that would not stop.
  std::vector<std::string> Walk(CPackDir& dir) {
    std::vector<std::string> names;
    std::string name;
    while (dir.FindNext(name) == 0) {
      names.push_back(name + (dir.IsFolder() ? " <dir>" : ""));
      if (names.size() > 1000) break;
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// sound.dat is listed as a folder "sound" holding its members. m_vecNames keeps the member names
// in archive order.
TEST_F(PackDirTest, ListsArchiveMembersUnderTheirDiskPaths) {
  WriteFile("root/a.txt", "a");
  WriteFile("root/sound.dat", MakeArchive(Format::Lumens, {{"x.wav", Bytes("x")}, {"a.txt", Bytes("a")}}));
  CPackDir dir;
  dir.SetDirectory("root\\");
  EXPECT_EQ((std::vector<std::string>{"root\\a.txt", "root\\sound\\a.txt", "root\\sound\\x.wav"}), Walk(dir));
  EXPECT_EQ((std::vector<std::string>{"x.wav", "a.txt"}), dir.m_vecNames);

  // A file of the member's path on disk is listed once, by the disk walk.
  WriteFile("root/sound/a.txt", "disk");
  CPackDir again;
  again.SetDirectory("root");
  // A directory given without a trailing '\' walks the same way.
  EXPECT_EQ((std::vector<std::string>{"root\\a.txt", "root\\sound\\a.txt", "root\\sound\\x.wav"}), Walk(again));
}

// The DirList archive is opened as a folder. The Plain archive and a file with no known header are
// listed as plain files.
TEST_F(PackDirTest, ArchiveKindsAndFlags) {
  WriteFile("root/ex.dat", MakeArchive(Format::DirList, {{"sub\\e.bmp", Bytes("e")}}));
  WriteFile("root/plain.dat", MakeArchive(Format::Plain, {{"p.bmp", Bytes("p")}}));  // listed as a file
  WriteFile("root/junk.dat", "not an archive");
  WriteFile("root/deep/d.WAV", "d");
  CPackDir dir;
  dir.SetDirectory("root");
  EXPECT_EQ((std::vector<std::string>{"root\\deep\\d.WAV", "root\\ex\\sub\\e.bmp", "root\\junk.dat",
                                      "root\\plain.dat"}),
            Walk(dir));
  EXPECT_TRUE(dir.m_vecNames.empty());  // names are kept from "88lumens" archives only

  // The pattern filters archive members as well.
  dir.SetPattern("*.bmp");
  EXPECT_EQ((std::vector<std::string>{"root\\ex\\sub\\e.bmp"}), Walk(dir));

  dir.SetPattern("*.*");
  // Without recursion, neither archives nor subfolders are entered, so ex.dat is a file and deep
  // is left out.
  dir.SetRecursive(false);
  EXPECT_EQ((std::vector<std::string>{"root\\ex.dat", "root\\junk.dat", "root\\plain.dat"}), Walk(dir));

  dir.SetRecursive(true);
  // With archives off, every .dat is a plain file while subfolders are still walked.
  dir.SetArchives(false);
  EXPECT_EQ((std::vector<std::string>{"root\\deep\\d.WAV", "root\\ex.dat", "root\\junk.dat", "root\\plain.dat"}),
            Walk(dir));

  // Folders reported as entries; "*.*" asks for a '.', so "deep" needs "*".
  dir.SetListFolders(true);
  EXPECT_EQ((std::vector<std::string>{"root\\ex.dat", "root\\junk.dat", "root\\plain.dat"}), Walk(dir));
  dir.SetPattern("*");
  EXPECT_EQ((std::vector<std::string>{"root\\deep <dir>", "root\\ex.dat", "root\\junk.dat", "root\\plain.dat"}),
            Walk(dir));
}

// A table that claims 500 entries but holds one still lists that one. A nine-byte header is listed
// as a file. A missing root makes FindNext return 1 at once.
TEST_F(PackDirTest, DamagedArchivesEndQuietly) {
  WriteFile("root/short.dat", RawArchive("88lumens", 500, {{"one.wav", 0, 0, 0}}, 32, true));
  WriteFile("root/cut.dat", std::string("pelkpkEx\x02", 9));
  WriteFile("root/z.txt", "z");
  CPackDir dir;
  dir.SetDirectory("root");
  EXPECT_EQ((std::vector<std::string>{"root\\cut.dat", "root\\short\\one.wav", "root\\z.txt"}), Walk(dir));
  CPackDir missing;
  missing.SetDirectory("no_such_folder");
  std::string name;
  EXPECT_EQ(1, missing.FindNext(name));
}

// Matching ignores letter case. '?' is exactly one character and '*' is any run, even an empty
// one. An empty pattern matches only an empty name.
TEST(PackDirMatch, WildcardMatch) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.WAV", "voice.wav", true}, {"?.bmp", "ab.bmp", false}, {"?.bmp", "a.bmp", true},
      {"*.*", "noext", false},      {"*", "", true},              {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},   {"**x", "x", true},           {"", "", true},
      {"", "a", false},             {"*.dat", "sound.DAT", true}, {"s?und*", "SOUND.dat", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.match, CPackDir::WildcardMatch(c.pattern, c.name)) << c.pattern << " " << c.name;
}

}  // namespace
