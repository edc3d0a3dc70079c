// The archive tool: folders round-trip through every format, the game reads what it makes, and
// bad input gives a clear message and a non-zero exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "archive.h"
#include "pack/pelkfile.h"
#include "pack_test_util.h"

using namespace packtest;

namespace {

// Runs the tool in-process instead of as a program, keeping what it prints on each stream so a
// test can search it; every path the tests use is relative.
class PelkpackTest : public ScratchTest {
 protected:
  // Both streams are emptied before each call so a later find() sees only this run's output, never
  // text left by an earlier command in the same test; the tool's exit code is returned as it is.
  int Run(const std::vector<std::string>& args) {
    m_out.str("");
    m_err.str("");
    return pelkpack::RunTool(args, m_out, m_err);
  }
  // The five members cover the packer's cases: 5000 bytes of text that shrink, 4000 random bytes
  // that do not, 10000 zero bytes that shrink a lot, an empty file and a one-byte file; two sit in
  // a subfolder so a name with a separator is exercised.
  void MakeFolder() {
    WriteFile("Data/param.txt", TextBytes(5000));
    WriteFile("Data/Stage/ball.bmp", RandomBytes(4000, 3));
    WriteFile("Data/Stage/zeros.raw", std::string(10000, '\0'));
    WriteFile("Data/empty.txt", "");
    WriteFile("Data/tiny.txt", "x");
  }
  std::ostringstream m_out;
  std::ostringstream m_err;
};

// Gives every regular file under the folder as a forward-slash relative path, sorted, so two trees
// compare equal exactly when they hold the same file names whatever the iteration order; folders
// themselves are not listed.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(PelkpackTest, RoundTripsAFolderInEveryFormat) {
  MakeFolder();
  // Each format is packed, listed and extracted in turn, and Data.dat is written again on each
  // pass.
  for (const char* format : {"88lumens", "pelkpkDx", "pelkpack", "pelkpkEx"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(0, Run({"pack", "-f", format, "Data", "Data.dat"})) << m_err.str();
    ASSERT_EQ(0, Run({"list", "Data.dat"})) << m_err.str();
    EXPECT_NE(std::string::npos, m_out.str().find(std::string(format) + " 5 members"));
    // The backslash shows member names are stored and listed with backslashes, although the folder
    // was read with forward slashes.
    EXPECT_NE(std::string::npos, m_out.str().find("Stage\\ball.bmp"));
    ASSERT_EQ(0, Run({"extract", "Data.dat", "Out"})) << m_err.str();
    const std::vector<std::string> files = FolderFiles("Data");
    ASSERT_EQ(files, FolderFiles("Out"));
    for (const std::string& f : files) EXPECT_EQ(ReadFileText("Data/" + f), ReadFileText("Out/" + f)) << f;
    // Out is removed so the next format's extract cannot pass by finding files left by the
    // previous one.
    fs::remove_all("Out");
  }
}

TEST_F(PelkpackTest, PacksMembersOnlyWhenSmaller) {
  MakeFolder();
  // The later parse of Data.dat, which finds the Lumens format, shows where the default output
  // goes and what it is.
  ASSERT_EQ(0, Run({"pack", "Data"}));  // 88lumens beside the folder by default
  std::vector<uint8_t> bytes = Bytes(ReadFileText("Data.dat"));
  pelkpack::Format format;
  std::vector<pelkpack::Entry> entries;
  std::string error;
  ASSERT_TRUE(pelkpack::ParseArchive(bytes, &format, &entries, &error)) << error;
  EXPECT_EQ(pelkpack::Format::Lumens, format);
  ASSERT_EQ(5u, entries.size());
  for (const pelkpack::Entry& e : entries) {
    // Only the text and the zero-filled file may shrink; the random, empty and one-byte members
    // must be kept at their own size, and the check below makes sure no member ever grows.
    const bool compressible = e.strName == "param.txt" || e.strName == "Stage\\zeros.raw";
    EXPECT_EQ(compressible, e.dwPacked < e.dwSize) << e.strName;
    EXPECT_LE(e.dwPacked, e.dwSize) << e.strName;
  }
  // With --store every member is kept unpacked, so each packed size equals the real size.
  ASSERT_EQ(0, Run({"pack", "--store", "Data", "stored.dat"}));
  ASSERT_TRUE(pelkpack::ParseArchive(Bytes(ReadFileText("stored.dat")), &format, &entries, &error));
  for (const pelkpack::Entry& e : entries) EXPECT_EQ(e.dwPacked, e.dwSize);
}

TEST_F(PelkpackTest, TheGameReadsWhatItMakes) {
  MakeFolder();
  const std::string param = ReadFileText("Data/param.txt");
  const std::string ball = ReadFileText("Data/Stage/ball.bmp");
  // The game's reader is checked against these three formats only.
  for (const char* format : {"88lumens", "pelkpkDx", "pelkpack"}) {
    ASSERT_EQ(0, Run({"pack", "-f", format, "Data"}));
    // With the folder renamed no loose Data/param.txt remains, so a successful read has to come
    // through Data.dat.
    fs::rename("Data", "Data.src");
    CPackFile file;
    ASSERT_EQ(PACK_READ_OK, file.Read(".\\Data\\param.txt")) << format;
    EXPECT_EQ(param, Text(file.GetData(), file.GetSize()));
    // Mixed case and backslashes still find Stage\ball.bmp, so the game's lookup ignores letter
    // case.
    ASSERT_EQ(PACK_READ_OK, file.Read(".\\data\\stage\\BALL.BMP")) << format;
    EXPECT_EQ(ball, Text(file.GetData(), file.GetSize()));
    // Renamed back so the next format packs the same folder.
    fs::rename("Data.src", "Data");
  }
}

TEST_F(PelkpackTest, BadInput) {
  MakeFolder();
  WriteFile("junk.dat", "this is no archive");
  // Each hand-built archive is made to fail one check, as the case table below expects: cut.dat
  // its entry table, past.dat a member reaching past the end, broken.dat packed bytes that do not
  // unpack, evil.dat a name leading out of the output folder.
  WriteFile("cut.dat", RawArchive("pelkpack", 3, {{"a.txt", 52, 1, 1}}, 32, false, "a"));
  WriteFile("past.dat", RawArchive("88lumens", 1, {{"a.txt", 56, 100, 100}}, 32, true, "a"));
  WriteFile("broken.dat", RawArchive("88lumens", 1, {{"a.txt", 56, 100, 3}}, 32, true, "\xFF" "ab"));
  WriteFile("evil.dat", RawArchive("pelkpack", 1, {{"..\\evil.txt", 52, 1, 1}}, 32, false, "e"));
  // 57 bytes whose member claims 4 GiB from one packed byte: refused before anything is allocated.
  WriteFile("huge.dat", RawArchive("88lumens", 1, {{"a.txt", 56, 0xFFFFFFFFu, 1}}, 32, true, "a"));
  // The 44-character name is refused when packing, giving the "too long" case.
  WriteFile("Long/" + std::string(40, 'n') + ".txt", "x");
  // Each command-line mistake exits with 2; each problem with a folder, file or archive exits with
  // 1.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{}, 2, "usage:"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"pack"}, 2, "usage:"},
      {{"pack", "-f", "zip", "Data"}, 2, "-f needs"},
      {{"pack", "--fast", "Data"}, 2, "unknown option"},
      {{"pack", "NoSuchFolder"}, 1, "not a folder"},
      {{"pack", "Long"}, 1, "too long"},
      {{"pack", "Data", "no/such/dir/x.dat"}, 1, "cannot write"},
      {{"list", "missing.dat"}, 1, "cannot open"},
      {{"list", "junk.dat"}, 1, "unknown magic"},
      {{"list", "cut.dat"}, 1, "entry table"},
      {{"list", "past.dat"}, 1, "reaches past the end"},
      {{"extract", "broken.dat", "x"}, 1, "broken"},
      {{"extract", "evil.dat", "x"}, 1, "leaves the folder"},
      {{"list", "huge.dat"}, 1, "claims 4294967295 bytes from 1 packed"},
      {{"extract", "huge.dat", "x"}, 1, "claims 4294967295 bytes from 1 packed"},
  };
  for (const auto& c : cases) {
    std::string line;
    // The joined arguments label any failure with the command that caused it.
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(c.code, Run(c.args)) << line;
    EXPECT_NE(std::string::npos, m_err.str().find(c.message)) << line << "\n" << m_err.str();
  }
  // Neither refused extract may leave a file behind: ..\evil.txt would have landed one level above
  // x, and the broken member at x/a.txt.
  EXPECT_FALSE(fs::exists("evil.txt"));
  EXPECT_FALSE(fs::exists("x/a.txt"));
  // Unlike an empty command line, --help is no error: usage goes to the normal output and the exit
  // code is 0.
  EXPECT_EQ(0, Run({"--help"}));
  EXPECT_NE(std::string::npos, m_out.str().find("usage:"));
}

// A member name holding terminal control sequences is listed with them spelled out.
TEST_F(PelkpackTest, ListEscapesControlCharactersInNames) {
  const std::string name = "a\x1B]0;owned\x07\x9B" "2J\x7F.txt";
  WriteFile("esc.dat", RawArchive("pelkpack", 1, {{name, 52, 1, 1}}, 32, false, "e"));
  ASSERT_EQ(0, Run({"list", "esc.dat"}));
  const std::string listed = m_out.str();
  // Each byte outside printable ASCII is spelled as \x and two upper-case hex digits, while
  // printable bytes such as ']' and ';' pass unchanged.
  EXPECT_NE(std::string::npos, listed.find("a\\x1B]0;owned\\x07\\x9B2J\\x7F.txt\n")) << listed;
  // Every listed byte must be a newline or printable ASCII, so no raw control byte, not even 0x7F
  // or a byte above it, reaches the terminal.
  for (char c : listed) {
    const unsigned char u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << static_cast<int>(u);
  }
}

// The size check is the loader's own too, whoever builds the entry.
TEST_F(PelkpackTest, LoadMemberRefusesAnImplausibleSizeBeforeAllocating) {
  // Every case reads from offset 0 with at most 8 packed bytes, so 64 bytes back each member.
  const std::vector<uint8_t> bytes(64, 0);
  const struct {
    uint32_t size;
    uint32_t packed;
    bool loads;
  } cases[] = {{0xFFFFFFFFu, 1, false}, {9 * 8 + 145, 8, false}, {9 * 8 + 144, 8, false}, {8, 8, true}};
  for (const auto& c : cases) {
    pelkpack::Entry entry;
    entry.strName = "m";
    entry.dwOffset = 0;
    entry.dwSize = c.size;
    entry.dwPacked = c.packed;
    std::vector<uint8_t> data;
    std::string error;
    const bool loaded = pelkpack::LoadMember(bytes, entry, &data, &error);
    SCOPED_TRACE(c.size);
    if (c.loads) {
      EXPECT_TRUE(loaded) << error;
    } else if (c.size > 9 * c.packed + 144) {
      EXPECT_FALSE(loaded);
      EXPECT_NE(std::string::npos, error.find("claims")) << error;
      // On refusal the output vector stays empty.
      EXPECT_TRUE(data.empty());
    } else {
      EXPECT_EQ(std::string::npos, error.find("claims")) << error;  // plausible: only the data decides
    }
  }
}

// Every name in the output folder that is not a folder of this archive's own making or a plain
// file is refused, member by member: nothing is written through a link, no FIFO is opened (the
// tool would hang in it), and the other members are still written. Only the files and folders of
// the extract change; what a planted link points at keeps its contents.
TEST_F(PelkpackTest, ExtractWritesOnlyPlainFilesInRealFolders) {
  MakeFolder();
  ASSERT_EQ(0, Run({"pack", "Data"}));
  const std::vector<std::string> members = {"empty.txt", "param.txt", "Stage/ball.bmp", "Stage/zeros.raw", "tiny.txt"};
  // Rebuilt for each case: keep.txt and ball.bmp are what planted links point at, and their names
  // and contents are checked afterwards to prove nothing was written through a link or a linked
  // folder.
  const auto plantVictims = []() {
    fs::remove_all("victim");
    WriteFile("victim/keep.txt", "keep");
    WriteFile("victim/ball.bmp", "old ball");
  };
  const struct {
    const char* label;
    std::function<void()> plant;
    std::vector<std::string> refused;  // members, as the archive names them
    // Text the error must contain; empty when no member is refused.
    const char* why;
  } cases[] = {
      {"a link at a member's name",
       [] { ASSERT_EQ(0, symlink("../victim/keep.txt", "Out/tiny.txt")); },
       {"tiny.txt"},
       "Out/tiny.txt is a symbolic link"},
      {"a dangling link",
       [] { ASSERT_EQ(0, symlink("../victim/made.txt", "Out/empty.txt")); },
       {"empty.txt"},
       "Out/empty.txt is a symbolic link"},
      {"a link to a device",
       [] { ASSERT_EQ(0, symlink("/dev/zero", "Out/param.txt")); },
       {"param.txt"},
       "is a symbolic link"},
      {"a FIFO", [] { ASSERT_EQ(0, mkfifo("Out/param.txt", 0600)); }, {"param.txt"}, "Out/param.txt is a FIFO"},
      {"a folder at a member's name",
       [] { fs::create_directories("Out/tiny.txt/inner"); },
       {"tiny.txt"},
       "Out/tiny.txt is a folder"},
      {"a linked folder on the way",
       [] { ASSERT_EQ(0, symlink("../victim", "Out/Stage")); },
       {"Stage\\ball.bmp", "Stage\\zeros.raw"},
       "Out/Stage is a symbolic link, not a folder"},
      {"a file where a folder goes",
       [] { WriteFile("Out/Stage", "file"); },
       {"Stage\\ball.bmp", "Stage\\zeros.raw"},
       "Out/Stage is a plain file, not a folder"},
      {"plain files, one with a second name",
       [] {
         // param.txt is a second name of victim/keep.txt, yet keep.txt must still read "keep"
         // afterwards, so the tool must put a new file in place of param.txt instead of writing
         // into the existing one.
         WriteFile("Out/tiny.txt", "old");
         ASSERT_EQ(0, link("victim/keep.txt", "Out/param.txt"));
       },
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty Out so nothing planted by an earlier case lingers.
    fs::remove_all("Out");
    fs::create_directory("Out");
    plantVictims();
    c.plant();
    std::vector<fs::file_type> planted;
    // Types recorded before extracting let a refused member be checked to be left as planted;
    // members that did not exist beforehand are skipped in that check.
    for (const std::string& m : members) planted.push_back(fs::symlink_status("Out/" + m).type());
    alarm(60);  // a tool stuck in a FIFO ends the run instead of holding it up
    const int code = Run({"extract", "Data.dat", "Out"});
    alarm(0);
    // Any refused member makes the exit code 1, yet the other members are still written, as the
    // loop below checks.
    EXPECT_EQ(c.refused.empty() ? 0 : 1, code) << m_err.str();
    for (size_t i = 0; i < members.size(); ++i) {
      std::string name = members[i];
      // The tool names members as the archive stores them, with backslashes, so the expected names
      // are converted before matching.
      std::replace(name.begin(), name.end(), '/', '\\');
      const bool refused = std::find(c.refused.begin(), c.refused.end(), name) != c.refused.end();
      SCOPED_TRACE(name);
      if (refused) {
        EXPECT_NE(std::string::npos, m_err.str().find("member " + name + " refused: ")) << m_err.str();
        if (planted[i] != fs::file_type::not_found) {
          EXPECT_EQ(planted[i], fs::symlink_status("Out/" + members[i]).type());  // left as it was
        }
      } else {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("Out/" + members[i])));
        EXPECT_EQ(ReadFileText("Data/" + members[i]), ReadFileText("Out/" + members[i]));
      }
    }
    if (!c.refused.empty()) {
      EXPECT_NE(std::string::npos, m_err.str().find(c.why)) << m_err.str();
    }
    // The summary counts written members: five less the refused ones, e.g. 3 when both Stage
    // members are refused.
    const std::string summary = std::to_string(members.size() - c.refused.size()) + " members";
    EXPECT_NE(std::string::npos, m_out.str().find(summary)) << m_out.str();
    // victim must hold exactly its two files, unchanged, so no member landed in it through
    // Out/Stage or a link.
    EXPECT_EQ(std::vector<std::string>({"ball.bmp", "keep.txt"}), FolderFiles("victim"));
    EXPECT_EQ("keep", ReadFileText("victim/keep.txt"));
    EXPECT_EQ("old ball", ReadFileText("victim/ball.bmp"));
    // Checked in every case, refused or not, without following links inside Out.
    for (const auto& e : fs::recursive_directory_iterator("Out", fs::directory_options::none)) {
      EXPECT_EQ(std::string::npos, e.path().filename().string().find(".~")) << e.path();  // no leftovers
    }
  }
}

// The output folder is the user's choice: a link to a folder is followed; anything that is no
// folder is refused before a member is written.
TEST_F(PelkpackTest, ExtractTakesTheOutputFolderTheUserNamed) {
  MakeFolder();
  ASSERT_EQ(0, Run({"pack", "Data"}));
  fs::create_directory("Real");
  // Unlike a linked folder inside the output, the linked output folder itself is followed, so the
  // members must land in Real.
  ASSERT_EQ(0, symlink("Real", "Linked"));
  ASSERT_EQ(0, Run({"extract", "Data.dat", "Linked"})) << m_err.str();
  EXPECT_EQ(FolderFiles("Data"), FolderFiles("Real"));
  WriteFile("plain", "x");
  // A plain file given as the output folder fails with 1, and its content is left as it was.
  EXPECT_EQ(1, Run({"extract", "Data.dat", "plain"}));
  EXPECT_NE(std::string::npos, m_err.str().find("cannot use plain as the output folder")) << m_err.str();
  EXPECT_EQ("x", ReadFileText("plain"));
}

TEST_F(PelkpackTest, TheProgramRoundTripsAFolder) {
  MakeFolder();
  // The built program is run through the shell instead of RunTool, so its own argument handling
  // and exit code are covered too.
  const std::string exe = PELKPACK_EXE;
  ASSERT_EQ(0, std::system((exe + " pack Data >/dev/null").c_str()));
  ASSERT_EQ(0, std::system((exe + " extract Data.dat Copy >/dev/null").c_str()));
  const std::vector<std::string> files = FolderFiles("Data");
  ASSERT_EQ(files, FolderFiles("Copy"));
  for (const std::string& f : files) EXPECT_EQ(ReadFileText("Data/" + f), ReadFileText("Copy/" + f)) << f;
  // std::system returns a wait status, so WIFEXITED and WEXITSTATUS are needed to read the
  // program's exit code of 1.
  const int status = std::system((exe + " list nothing.dat 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status));
}

}  // namespace
