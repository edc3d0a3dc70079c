// The file object: paths, disk files, the archive walk, the three archive formats, scrambled
// images, line and byte reading, writing and saving.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pack/pelkfile.h"
#include "pack_test_util.h"

using namespace packtest;
using pelkpack::Format;
using pelkpack::Member;

namespace {

// ---------------------------------------------------------------------------------------------
// Path helpers
// ---------------------------------------------------------------------------------------------
class PackPathTest : public ::testing::Test {
 protected:
  // The base directory is shared by every CPackFile, so it is fixed here after the constructor's
  // reset.
  void SetUp() override {
    CPackFile reset;  // construction sets the base directory to the working folder
    SetBaseDirectory("\\game\\bin");
  }
  // A throwaway object resets the shared base again, so later tests start from the working folder.
  void TearDown() override { CPackFile reset; }
};

TEST_F(PackPathTest, MakeFullPath) {
  const struct {
    const char* name;
    const char* full;
  } cases[] = {
      {"a.txt", "\\game\\bin\\a.txt"},
      {".\\Data\\param.txt", "\\game\\bin\\Data\\param.txt"},
      {"./Data/sub/x.bmp", "\\game\\bin\\Data\\sub\\x.bmp"},
      {"..\\up.txt", "\\game\\up.txt"},
      {"../../top.txt", "\\top.txt"},
      {".\\/x.wav", "\\game\\bin\\x.wav"},
      {"\\\\server\\share/x", "\\\\server\\share\\x"},
      {"C:\\games/x.txt", "C:\\games\\x.txt"},
      {"\\tmp\\abs.txt", "\\tmp\\abs.txt"},
      {"/tmp/abs.txt", "\\tmp\\abs.txt"},
      // A Shift-JIS character whose trail byte is '\' stays one character.
      {"\x95\x5c/x.txt", "\\game\\bin\\\x95\x5c\\x.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.full, MakeFullPath(c.name)) << c.name;
}

// The path is cut back to its parent with a trailing separator and 0 returned, or left as it is
// with 1 when there is nothing higher. A bare name becomes the folder "abc\", and a share root
// stops at "\\server\".
TEST(PackPath, GetParentPath) {
  const struct {
    const char* path;
    const char* parent;
    int code;
  } cases[] = {
      {"a\\b\\c", "a\\b\\", 0},
      {"a\\b\\", "a\\", 0},
      {"a/b/c.txt", "a/b/", 0},
      {"abc", "abc\\", 0},
      {"abc\\", "abc\\", 1},
      {"", "", 1},
      {"C:\\game\\", "C:\\", 0},
      {"C:\\", "C:\\", 1},
      {"\\tmp\\", "\\", 0},
      {"\\", "\\", 1},
      {"\\\\server\\share\\x", "\\\\server\\share\\", 0},
      {"\\\\server\\share\\", "\\\\server\\", 0},
      {"\\\\server\\", "\\\\server\\", 1},
      {"a\\\x95\x5c", "a\\", 0},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(c.code, GetParentPath(path)) << c.path;
    EXPECT_EQ(c.parent, path) << c.path;
  }
}

// The file name is the text after the last '\' or '/', empty for a folder. Lowering skips the
// trail byte of a Shift-JIS pair, here 0x41, which would otherwise be lowered as 'A'.
TEST(PackPath, GetFileNamePartAndToLowerPath) {
  EXPECT_EQ("c.txt", GetFileNamePart("a\\b/c.txt"));
  EXPECT_EQ("", GetFileNamePart(""));
  EXPECT_EQ("abc", GetFileNamePart("abc"));
  EXPECT_EQ("", GetFileNamePart("a\\"));
  EXPECT_EQ("\x95\x5c.txt", GetFileNamePart("d\\\x95\x5c.txt"));

  char text[] = "ABC\\Def\x83\x41Z";  // 0x83 0x41 is one Shift-JIS character
  ToLowerPath(text);
  EXPECT_STREQ("abc\\def\x83\x41z", text);
  std::string s = "X\x83\x41Y";
  ToLowerPath(s);
  EXPECT_EQ("x\x83\x41y", s);
}

// Text in complete quotes loses its last part, so the program name is dropped. Without a closing
// quote it is taken whole as a folder. A trailing separator is added when missing, and empty text
// leaves the base unchanged.
TEST_F(PackPathTest, SetBaseDirectory) {
  const struct {
    const char* text;
    const char* base;
  } cases[] = {
      {"\\x", "\\x\\"},
      {"/x/", "/x/"},
      {"\\x\\", "\\x\\"},
      {"\"\\g\\game.exe\"", "\\g\\"},
      {"\"\\g\\dir", "\\g\\dir\\"},
  };
  for (const auto& c : cases) {
    SetBaseDirectory(c.text);
    EXPECT_EQ(c.base, GetBaseDirectory()) << c.text;
  }
  SetBaseDirectory("");
  EXPECT_EQ("\\g\\dir\\", GetBaseDirectory());
}

// Building any CPackFile resets the base to the working folder plus '\' and the search list to
// ".\" and "./Ending", discarding earlier changes.
TEST(PackPath, ConstructionResetsTheSharedSettings) {
  SetBaseDirectory("\\elsewhere");
  CPackFile::SearchDirectories().push_back("junk");
  CPackFile file;
  std::string cwd = fs::current_path().string();
  EXPECT_EQ(cwd + "\\", GetBaseDirectory());
  EXPECT_EQ((std::vector<std::string>{".\\", "./Ending"}), CPackFile::SearchDirectories());
  EXPECT_FALSE(GetWindowsDirectoryPath().empty());
  EXPECT_EQ('\\', GetWindowsDirectoryPath().back());
}

// ---------------------------------------------------------------------------------------------
// Reading disk files
// ---------------------------------------------------------------------------------------------
class PackFileTest : public ScratchTest {};

// Read loads the whole file into an image followed by one zero byte. GetName keeps the name
// exactly as given.
TEST_F(PackFileTest, ReadsDiskFiles) {
  WriteFile("Data/param.txt", "BALL_GRAVITY 1\r\n");
  WriteFile("empty.bin", "");
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read(".\\Data\\param.txt"));
  EXPECT_EQ(16u, file.GetSize());
  EXPECT_EQ("BALL_GRAVITY 1\r\n", Text(file.GetData(), file.GetSize()));
  EXPECT_EQ(0, file.GetData()[file.GetSize()]);  // the image always ends in a zero byte
  EXPECT_FALSE(file.IsFromArchive());
  EXPECT_EQ(".\\Data\\param.txt", file.GetName());
  EXPECT_EQ("param.txt", file.GetFileName());
  EXPECT_EQ("txt", file.GetExtension());
  // Letter case of the folders does not matter.
  EXPECT_EQ(PACK_READ_OK, file.Read("data/PARAM.TXT"));
  // An absolute path in the game's form.
  EXPECT_EQ(PACK_READ_OK, file.Read((GameDir() + "Data\\param.txt").c_str()));

  // An empty file still gives a non-null image holding just the terminating zero.
  ASSERT_EQ(PACK_READ_OK, file.Read("empty.bin"));
  EXPECT_EQ(0u, file.GetSize());
  ASSERT_NE(nullptr, file.GetData());
  EXPECT_EQ(0, file.GetData()[0]);
  EXPECT_EQ("", file.GetExtension().substr(0, 0));
}

// Empty and null names have their own code. A name that is not found gives PACK_READ_NOT_FOUND and
// leaves no image.
TEST_F(PackFileTest, NameCodes) {
  CPackFile file;
  EXPECT_EQ(PACK_READ_EMPTY_NAME, file.Read(""));
  EXPECT_EQ(PACK_READ_EMPTY_NAME, file.Read(nullptr));
  EXPECT_EQ(PACK_READ_NOT_FOUND, file.Read("missing.txt"));
  EXPECT_EQ(nullptr, file.GetData());
  // Names that the path rules leave as they are (a ':' that is no drive) find nothing and end
  // the archive walk quietly.
  for (const char* odd : {"tex:x.bmp", "a:", ":", "x:\\y"}) EXPECT_EQ(PACK_READ_NOT_FOUND, file.Read(odd)) << odd;
  WriteFile("noext", "x");
  // A name with no '.' has an empty extension.
  ASSERT_EQ(PACK_READ_OK, file.Read("noext"));
  EXPECT_EQ("", file.GetExtension());
}

// A FIFO at a data file's name, or at its archive's, is a missing file: the read neither
// blocks nor fails in another way.
TEST_F(PackFileTest, AFifoAtADataPathIsAMissingFile) {
  // mkfifo puts named pipes where a data file and an archive would be. Opening a pipe for reading
  // waits for a writer, so a Read that opened one would hang.
  ASSERT_EQ(0, mkfifo("pipe.txt", 0600));
  ASSERT_EQ(0, mkfifo("Stage.dat", 0600));
  CPackFile file;
  EXPECT_EQ(PACK_READ_NOT_FOUND, file.Read("pipe.txt"));
  // This member name sends Read to Stage.dat as an archive, and the pipe there must be passed
  // over.
  EXPECT_EQ(PACK_READ_NOT_FOUND, file.Read(".\\Stage\\ball.bmp"));
  EXPECT_EQ(nullptr, file.GetData());
}

// "./Ending" is the last entry of the reset search list, and the name found is reported in that
// form.
TEST_F(PackFileTest, SearchesTheEndingFolderLast) {
  WriteFile("Ending/wall.jpg", "JPEG");
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read("wall.jpg"));
  EXPECT_EQ("JPEG", Text(file.GetData(), file.GetSize()));
  EXPECT_EQ("./Ending/wall.jpg", file.GetName());
}

// A failed Read drops the previous image, so ReadLine reports PACK_LINE_NO_IMAGE rather than
// reading stale data.
TEST_F(PackFileTest, FailedReadReleasesTheEarlierImage) {
  WriteFile("a.txt", "abc");
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read("a.txt"));
  EXPECT_EQ(PACK_READ_NOT_FOUND, file.Read("b.txt"));
  EXPECT_EQ(nullptr, file.GetData());
  EXPECT_EQ(0u, file.GetSize());
  char line[16];
  EXPECT_EQ(PACK_LINE_NO_IMAGE, file.ReadLine(line, sizeof(line)));
}

// ---------------------------------------------------------------------------------------------
// Archives
// ---------------------------------------------------------------------------------------------
struct FormatCase {
  Format format;
  // Asks BuildArchive to pack members where the format allows; Plain never packs.
  bool pack;
};

// Runs once per format and packing choice listed in INSTANTIATE_TEST_SUITE_P, each run in its own
// scratch folder.
class PackArchiveFormatTest : public ScratchTest, public ::testing::WithParamInterface<FormatCase> {};

// Members are found under the archive's name without ".dat", in any letter case, with either
// separator, or by absolute path.
TEST_P(PackArchiveFormatTest, LoadsMembersOfEveryFormat) {
  const std::vector<uint8_t> wave = TextBytes(20000);
  const std::vector<uint8_t> noise = RandomBytes(3000, 5);
  WriteFile("sound.dat", MakeArchive(GetParam().format,
                                     {{"VobBroken.wav", wave}, {"sub\\Deep.txt", Bytes("deep\r\n")},
                                      {"noise.bin", noise}, {"zero.bin", {}}},
                                     GetParam().pack));
  // The member really is packed where the format and the option allow it.
  std::vector<uint8_t> archive = Bytes(ReadFileText("sound.dat"));
  std::vector<pelkpack::Entry> entries;
  Format parsed;
  std::string error;
  // Parsing the archive back shows from its table whether each member was stored packed.
  ASSERT_TRUE(pelkpack::ParseArchive(archive, &parsed, &entries, &error)) << error;
  const bool packable = GetParam().pack && GetParam().format != Format::Plain;
  EXPECT_EQ(packable, entries[0].dwPacked != entries[0].dwSize);
  // Random noise never shrinks, so it is stored as it is in every format.
  EXPECT_EQ(entries[2].dwPacked, entries[2].dwSize);

  CPackFile file;
  const std::string names[] = {".\\sound\\VobBroken.wav", "sound/VOBBROKEN.WAV", "SOUND\\vobbroken.wav",
                               GameDir() + "sound\\VobBroken.wav"};
  for (const std::string& name : names) {
    ASSERT_EQ(PACK_READ_OK, file.Read(name.c_str())) << name;
    EXPECT_TRUE(file.IsFromArchive());
    EXPECT_EQ(wave.size(), file.GetSize());
    EXPECT_EQ(wave, std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize())) << name;
    EXPECT_EQ(0, file.GetData()[file.GetSize()]);
  }
  ASSERT_EQ(PACK_READ_OK, file.Read("sound\\SUB\\deep.txt"));
  EXPECT_EQ("deep\r\n", Text(file.GetData(), file.GetSize()));
  ASSERT_EQ(PACK_READ_OK, file.Read("sound\\noise.bin"));
  EXPECT_EQ(noise, std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
  // A zero-length member reads with size 0; a name absent from the archive gives
  // PACK_READ_NOT_FOUND.
  ASSERT_EQ(PACK_READ_OK, file.Read("sound\\zero.bin"));
  EXPECT_EQ(0u, file.GetSize());
  EXPECT_EQ(PACK_READ_NOT_FOUND, file.Read("sound\\other.wav"));
  // Close clears the archive flag along with the image.
  file.Close();
  EXPECT_FALSE(file.IsFromArchive());
}

// Plain appears only with packing asked for, since it stores members unpacked either way.
INSTANTIATE_TEST_SUITE_P(Formats, PackArchiveFormatTest,
                         ::testing::Values(FormatCase{Format::Plain, true}, FormatCase{Format::Lumens, true},
                                           FormatCase{Format::Lumens, false}, FormatCase{Format::Long, true},
                                           FormatCase{Format::Long, false}));

// Entry names are compared without regard to case on both sides.
TEST_F(PackFileTest, EntrySpelledInCapitalsMatches) {
  WriteFile("sound.dat", MakeArchive(Format::Lumens, {{"VOBBROKEN.WAV", Bytes("RIFF")}}));
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read(".\\sound\\VobBroken.wav"));
  EXPECT_EQ("RIFF", Text(file.GetData(), file.GetSize()));
}

// A 211-character member path, within what the Long format's table stores.
TEST_F(PackFileTest, LongNamesInTheWideFormat) {
  const std::string longName = "folder\\" + std::string(200, 'n') + ".txt";
  WriteFile("base.dat", MakeArchive(Format::Long, {{longName, Bytes("long")}}));
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read(("base\\" + longName).c_str()));
  EXPECT_EQ("long", Text(file.GetData(), file.GetSize()));
}

// For game\a\b\c.txt, Read asks game\a\b.dat for "c.txt", then game\a.dat for "b\c.txt", then
// game.dat for "a\b\c.txt". The nearest archive holding the member wins.
TEST_F(PackFileTest, WalksUpwardsThroughArchives) {
  WriteFile("game/a/b.dat", MakeArchive(Format::Lumens, {{"c.txt", Bytes("from b")}}));
  WriteFile("game/a.dat", MakeArchive(Format::Plain, {{"b\\c.txt", Bytes("from a")}}));
  WriteFile("game.dat", MakeArchive(Format::Long, {{"a\\b\\c.txt", Bytes("from game")}}));
  CPackFile file;
  const char* name = ".\\game\\a\\b\\c.txt";
  ASSERT_EQ(PACK_READ_OK, file.Read(name));
  EXPECT_EQ("from b", Text(file.GetData(), file.GetSize()));
  fs::remove("game/a/b.dat");
  ASSERT_EQ(PACK_READ_OK, file.Read(name));
  EXPECT_EQ("from a", Text(file.GetData(), file.GetSize()));
  fs::remove("game/a.dat");
  ASSERT_EQ(PACK_READ_OK, file.Read(name));
  EXPECT_EQ("from game", Text(file.GetData(), file.GetSize()));
  // An archive without the member is passed over.
  WriteFile("game/a.dat", MakeArchive(Format::Plain, {{"b\\other.txt", Bytes("x")}}));
  ASSERT_EQ(PACK_READ_OK, file.Read(name));
  EXPECT_EQ("from game", Text(file.GetData(), file.GetSize()));
  // A plain file on disk wins over every archive.
  WriteFile("game/a/b/c.txt", "on disk");
  ASSERT_EQ(PACK_READ_OK, file.Read(name));
  EXPECT_EQ("on disk", Text(file.GetData(), file.GetSize()));
  EXPECT_FALSE(file.IsFromArchive());
}

// Data\Stage has no archive of its own, so the walk reaches Data.dat and asks it for
// "Stage\ball.txt".
TEST_F(PackFileTest, ArchivesInsideArchivedFolders) {
  // A folder that is itself inside an archive: the member path grows with each level.
  WriteFile("Data.dat", MakeArchive(Format::Lumens, {{"Stage\\ball.txt", TextBytes(500)}}));
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read(".\\Data\\Stage\\ball.txt"));
  EXPECT_EQ(TextBytes(500), std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
}

// A damaged "game/sound.dat" in front of a good "game.dat".
struct DamageCase {
  const char* what;
  std::string archive;
  int codeAlone;  // Read's code when no other archive holds the member
};

// Offsets follow the layout RawArchive writes: 8-byte magic + 4-byte count + one entry of a
// 32-byte name and three 4-byte fields = 56. Without the packed field it is 52, and with a
// 256-byte name field it is 280. Header damage gives PACK_READ_NOT_FOUND, and a bad entry gives
// PACK_READ_FAILED.
std::vector<DamageCase> DamageCases() {
  const std::string good = "GOODDATA";
  std::vector<DamageCase> cases;
  cases.push_back({"empty file", "", PACK_READ_NOT_FOUND});
  cases.push_back({"short header", "pelkpack\x01", PACK_READ_NOT_FOUND});
  cases.push_back({"unknown magic", RawArchive("88lumenz", 1, {{"x.wav", 60, 4, 4}}, 32, true, "ABCD"),
                   PACK_READ_NOT_FOUND});
  cases.push_back({"magic with a terminator inside",
                   RawArchive(std::string("pelk\0ack", 8), 1, {{"x.wav", 52, 4, 4}}, 32, false, "ABCD"),
                   PACK_READ_NOT_FOUND});
  cases.push_back({"table shorter than its count",
                   RawArchive("pelkpack", 1000, {{"y.wav", 52, 4, 4}}, 32, false, "ABCD"), PACK_READ_NOT_FOUND});
  cases.push_back({"member past the end", RawArchive("pelkpack", 1, {{"x.wav", 52, 400, 400}}, 32, false, "ABCD"),
                   PACK_READ_FAILED});
  cases.push_back({"offset past the end", RawArchive("88lumens", 1, {{"x.wav", 9000, 4, 4}}, 32, true, "ABCD"),
                   PACK_READ_FAILED});
  // 56 + 0xFFFFFFF0 taken in 32 bits wraps to 40, inside the 60-byte file.
  cases.push_back({"offset and size wrap 32 bits",
                   RawArchive("88lumens", 1, {{"x.wav", 56, 0xFFFFFFF0u, 0xFFFFFFF0u}}, 32, true, "ABCD"),
                   PACK_READ_FAILED});
  // 100 bytes are asked of a 3-byte stream whose flag promises eight literals but holds two.
  cases.push_back({"packed stream cut short", RawArchive("88lumens", 1, {{"x.wav", 56, 100, 3}}, 32, true, "\xFF" "ab"),
                   PACK_READ_FAILED});
  cases.push_back({"packed size claims 4 GiB",
                   RawArchive("pelkpkDx", 1, {{"x.wav", 280, 0xFFFFFFFFu, 4}}, 256, true, "\xFF" "abc"),
                   PACK_READ_FAILED});
  return cases;
}

// Alone, each damaged archive gives its code and no image. A good game.dat is then still reached
// past it, and a disk file wins over both.
TEST_F(PackFileTest, DamagedArchiveNeverHidesLaterArchivesOrDiskFiles) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's files, so each case starts with only its damaged archive.
    fs::remove_all("game");
    fs::remove("game.dat");
    WriteFile("game/sound.dat", c.archive);
    CPackFile file;
    EXPECT_EQ(c.codeAlone, file.Read(".\\game\\sound\\x.wav"));
    EXPECT_EQ(nullptr, file.GetData());
    WriteFile("game.dat", MakeArchive(Format::Lumens, {{"sound\\x.wav", Bytes("GOOD")}}));
    ASSERT_EQ(PACK_READ_OK, file.Read(".\\game\\sound\\x.wav"));
    EXPECT_EQ("GOOD", Text(file.GetData(), file.GetSize()));
    WriteFile("game/sound/x.wav", "DISK");
    ASSERT_EQ(PACK_READ_OK, file.Read(".\\game\\sound\\x.wav"));
    EXPECT_EQ("DISK", Text(file.GetData(), file.GetSize()));
  }
}

TEST_F(PackFileTest, EntryNamesAreReadWithinTheirField) {
  // A name that fills its whole field has no terminator: the offset right after it is not
  // part of the name.
  const std::string full(32, 'n');
  // With no packed field, the entry takes 40 bytes, so "OK" starts at 8 + 4 + 40 = 52.
  WriteFile("d.dat", RawArchive("pelkpack", 1, {{full, 52, 2, 2}}, 32, false, "OK"));
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read(("d\\" + full).c_str()));
  EXPECT_EQ("OK", Text(file.GetData(), file.GetSize()));
}

// ---------------------------------------------------------------------------------------------
// Scrambled images
// ---------------------------------------------------------------------------------------------
std::string ScrambleBytes(const std::string& plain) {
  // Builds a scrambled file: a four-byte header, then each byte with its nibbles swapped and XORed
  // with 0x99. For example 'A' 0x41 becomes 0x14 ^ 0x99 = 0x8D.
  std::string out = "VQZ1";
  for (unsigned char b : plain) out += static_cast<char>((((b << 4) | (b >> 4)) & 0xFF) ^ 0x99);
  return out;
}

// Read recognises the header and returns the unscrambled bytes without it, for a disk file and for
// an archive member alike.
TEST_F(PackFileTest, ScrambledFilesReadAsPlainBytes) {
  const std::string plain = "STARTRECORD\r\nKEY ID\r\n\x01\x99\xFF";
  WriteFile("s.txt", ScrambleBytes(plain));
  WriteFile("pk.dat", MakeArchive(Format::Lumens, {{"s.txt", Bytes(ScrambleBytes(plain + plain + plain))}}));
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read("s.txt"));
  EXPECT_TRUE(file.IsScrambled());
  EXPECT_EQ(plain.size(), file.GetSize());
  EXPECT_EQ(plain, Text(file.GetData(), file.GetSize()));
  std::string line;
  // Line reading works on the unscrambled image.
  ASSERT_EQ(PACK_LINE_OK, file.ReadLine(line));
  EXPECT_EQ("STARTRECORD", line);
  // Already scrambled: nothing changes.
  EXPECT_EQ(1, file.Scramble());
  EXPECT_EQ(plain, Text(file.GetData(), file.GetSize()));

  ASSERT_EQ(PACK_READ_OK, file.Read("pk\\s.txt"));
  EXPECT_EQ(plain + plain + plain, Text(file.GetData(), file.GetSize()));
}

// Scramble rewrites a plain image in place into the scrambled form, four bytes longer, and returns
// 0. Save writes the image as it stands, and an object with no image gets 1.
TEST_F(PackFileTest, ScrambleAndSaveRoundTrip) {
  const std::string plain = "abc\r\n\x00\xF0\x0F\x99 end";
  WriteFile("plain.bin", plain);
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read("plain.bin"));
  ASSERT_EQ(0, file.Scramble());
  EXPECT_FALSE(file.IsScrambled());
  EXPECT_EQ(plain.size() + 4, file.GetSize());
  EXPECT_EQ(ScrambleBytes(plain), Text(file.GetData(), file.GetSize()));
  ASSERT_EQ(PACK_WRITE_OK, file.Save("scrambled.bin"));
  EXPECT_EQ(ScrambleBytes(plain), ReadFileText("scrambled.bin"));
  CPackFile again;
  ASSERT_EQ(PACK_READ_OK, again.Read("scrambled.bin"));
  EXPECT_EQ(plain, Text(again.GetData(), again.GetSize()));
  CPackFile empty;
  EXPECT_EQ(1, empty.Scramble());
}

// ---------------------------------------------------------------------------------------------
// Line and byte readers
// ---------------------------------------------------------------------------------------------
struct LineStep {
  int code;
  // code is ReadLine's result: 0 for a whole line, 2 for a piece that filled the buffer, 1 at the
  // end.
  std::string text;
};
struct LineCase {
  std::string data;
  int size;
  std::vector<LineStep> steps;
};

// A line keeps its ending, with at most size - 1 characters stored. Only "\r\n" ends a line. A
// piece never splits "\r\n": "ab\r\n" with size 4 gives "ab", then "\r\n".
TEST_F(PackFileTest, ReadLineIntoABuffer) {
  const LineCase cases[] = {
      {"ab\r\ncd", 256, {{0, "ab\r\n"}, {0, "cd"}, {1, ""}}},
      {"abcd\r\n", 4, {{2, "abc"}, {0, "d\r\n"}, {1, ""}}},
      {"ab\r\n", 4, {{2, "ab"}, {0, "\r\n"}, {1, ""}}},
      {"abc\r\n", 6, {{0, "abc\r\n"}, {1, ""}}},
      {"a\nb\rc\r\n", 256, {{0, "a\nb\rc\r\n"}, {1, ""}}},
      {"\r\n\r\nx", 8, {{0, "\r\n"}, {0, "\r\n"}, {0, "x"}, {1, ""}}},
      {"abcdef", 3, {{2, "ab"}, {2, "cd"}, {0, "ef"}, {1, ""}}},
      {"text\r", 8, {{0, "text\r"}, {1, ""}}},
      {"", 8, {{1, ""}}},
  };
  for (const LineCase& c : cases) {
    WriteFile("lines.txt", c.data);
    CPackFile file;
    ASSERT_EQ(PACK_READ_OK, file.Read("lines.txt"));
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // The eight '#' bytes past size reveal any write beyond the stated buffer size.
      std::vector<char> buffer(static_cast<size_t>(c.size) + 8, '#');
      const int code = file.ReadLine(buffer.data(), c.size);
      EXPECT_EQ(c.steps[i].code, code) << "data " << c.data << " step " << i;
      if (code != PACK_LINE_END) {
        EXPECT_EQ(c.steps[i].text, std::string(buffer.data())) << "step " << i;
      }
      EXPECT_EQ('#', buffer[static_cast<size_t>(c.size)]) << "wrote past the buffer";
    }
  }
  CPackFile none;
  char buffer[8];
  EXPECT_EQ(PACK_LINE_NO_IMAGE, none.ReadLine(buffer, 8));
}

// Reading into a string drops the ending and has no length limit; Rewind returns to the first
// line.
TEST_F(PackFileTest, ReadLineIntoAStringAndRewind) {
  const std::string longLine(10000, 'z');
  WriteFile("lines.txt", "ab\r\n\r\n" + longLine + "\r\nlast");
  CPackFile file;
  std::string line;
  EXPECT_EQ(PACK_LINE_NO_IMAGE, file.ReadLine(line));
  ASSERT_EQ(PACK_READ_OK, file.Read("lines.txt"));
  const std::vector<std::string> expected = {"ab", "", longLine, "last"};
  for (const std::string& e : expected) {
    ASSERT_EQ(PACK_LINE_OK, file.ReadLine(line));
    EXPECT_EQ(e, line);
  }
  EXPECT_EQ(PACK_LINE_END, file.ReadLine(line));
  file.Rewind();
  ASSERT_EQ(PACK_LINE_OK, file.ReadLine(line));
  EXPECT_EQ("ab", line);
}

// Copies up to the count asked and reports the number in copied. Once nothing is left, it gives
// PACK_BYTES_END with 0.
TEST_F(PackFileTest, ReadBytes) {
  WriteFile("b.bin", "0123456789");
  CPackFile file;
  char buffer[16] = {};
  EXPECT_EQ(PACK_BYTES_NO_IMAGE, file.ReadBytes(buffer, 4));
  ASSERT_EQ(PACK_READ_OK, file.Read("b.bin"));
  DWORD copied = 0;
  ASSERT_EQ(PACK_BYTES_OK, file.ReadBytes(buffer, 4, &copied));
  EXPECT_EQ(4u, copied);
  EXPECT_EQ("0123", std::string(buffer, 4));
  ASSERT_EQ(PACK_BYTES_OK, file.ReadBytes(buffer, 16, &copied));
  EXPECT_EQ(6u, copied);
  EXPECT_EQ("456789", std::string(buffer, 6));
  EXPECT_EQ(PACK_BYTES_END, file.ReadBytes(buffer, 1, &copied));
  EXPECT_EQ(0u, copied);
  EXPECT_EQ(0u, file.GetBytesLeft());
}

// A block runs from an opening '"' to a closing one across lines, with each CRLF stored as '\n'. A
// block reading END returns 1 and ends reading, as does a block with no closing quote.
TEST_F(PackFileTest, ReadQuotedBlock) {
  WriteFile("msg.txt", "\"Hello\r\nWorld\"\r\n\"one line\"\r\n\"END\"\r\n\"never\"\r\n");
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read("msg.txt"));
  char dest[256];
  ASSERT_EQ(0, file.ReadQuotedBlock(dest, sizeof(dest)));
  EXPECT_STREQ("Hello\nWorld", dest);
  ASSERT_EQ(0, file.ReadQuotedBlock(dest, sizeof(dest)));
  EXPECT_STREQ("one line", dest);
  EXPECT_EQ(1, file.ReadQuotedBlock(dest, sizeof(dest)));  // "END"

  WriteFile("open.txt", "\"no end\r\nstill open");
  ASSERT_EQ(PACK_READ_OK, file.Read("open.txt"));
  EXPECT_EQ(1, file.ReadQuotedBlock(dest, sizeof(dest)));
  EXPECT_EQ(1, file.ReadQuotedBlock(dest, sizeof(dest)));

  // The caller's size bounds what is stored.
  WriteFile("big.txt", "\"" + std::string(300, 'q') + "\r\n" + std::string(300, 'r') + "\"\r\n");
  ASSERT_EQ(PACK_READ_OK, file.Read("big.txt"));
  std::vector<char> small(257, '#');
  // Size 256 stores 255 characters and a terminator and leaves small[256] alone, though the block
  // holds over 600.
  ASSERT_EQ(0, file.ReadQuotedBlock(small.data(), 256));
  EXPECT_EQ(255u, std::strlen(small.data()));
  EXPECT_EQ('#', small[256]);
}

// ---------------------------------------------------------------------------------------------
// Memory blocks
// ---------------------------------------------------------------------------------------------
TEST_F(PackFileTest, MemoryBlocks) {
  // The name "!address,size" in hexadecimal makes Read point the image straight at the caller's
  // memory, without a copy.
  static char block[] = "line one\r\nline two";
  const std::string name = MakeMemoryBlockName(block, sizeof(block) - 1);
  CPackFile file;
  ASSERT_EQ(PACK_READ_OK, file.Read(name.c_str()));
  EXPECT_TRUE(file.IsMemoryBlock());
  EXPECT_EQ(reinterpret_cast<BYTE*>(block), file.GetData());
  EXPECT_EQ(sizeof(block) - 1, file.GetSize());
  char line[32];
  ASSERT_EQ(PACK_LINE_OK, file.ReadLine(line, sizeof(line)));
  EXPECT_STREQ("line one\r\n", line);
  file.Close();  // forgets the block, never frees it
  EXPECT_FALSE(file.IsMemoryBlock());
  EXPECT_STREQ("line one\r\nline two", block);

  // The numbers are those of the name, in hexadecimal.
  const std::string fixed = MakeMemoryBlockName(reinterpret_cast<void*>(0x1000), 0x20);
  EXPECT_EQ("!1000,20", fixed);
  // The address is only compared here, never read through.
  ASSERT_EQ(PACK_READ_OK, file.Read("!1000,20"));
  EXPECT_EQ(reinterpret_cast<BYTE*>(0x1000), file.GetData());
  EXPECT_EQ(0x20u, file.GetSize());
  file.Close();
  ForgetMemoryBlock(reinterpret_cast<void*>(0x1000));

  // Only well-formed names made by MakeMemoryBlockName and not yet forgotten are accepted.
  // "!1000,20" is rejected once forgotten, as is an address too large to parse.
  const char* bad[] = {"!1000", "!", "!zz,1", "!1000,", "!1000,20", "!1234,10",
                       "!10000000000000000000,1"};
  for (const char* b : bad) EXPECT_EQ(PACK_READ_BAD_MEMNAME, file.Read(b)) << b;
  ForgetMemoryBlock(block);
  EXPECT_EQ(PACK_READ_BAD_MEMNAME, file.Read(name.c_str()));
}

// ---------------------------------------------------------------------------------------------
// Writing, saving, streams, temporary files
// ---------------------------------------------------------------------------------------------
TEST_F(PackFileTest, WriteSaveAndVectors) {
  CPackFile file;
  // Write creates or truncates the file. A missing folder or an empty name gives
  // PACK_WRITE_CANNOT_OPEN.
  EXPECT_EQ(PACK_WRITE_OK, file.Write("out.bin", "long contents", 13));
  EXPECT_EQ("long contents", ReadFileText("out.bin"));
  EXPECT_EQ(PACK_WRITE_OK, file.Write(".\\out.bin", "short", 5));  // truncates the old file
  EXPECT_EQ("short", ReadFileText("out.bin"));
  EXPECT_EQ(PACK_WRITE_CANNOT_OPEN, file.Write("no\\such\\folder\\x.bin", "x", 1));
  EXPECT_EQ(PACK_WRITE_CANNOT_OPEN, file.Write("", "x", 1));

  std::vector<BYTE> bytes = {1, 2, 3, 0, 255};
  EXPECT_EQ(PACK_WRITE_OK, file.WriteVector("v.bin", bytes));
  std::vector<BYTE> back = {9};
  // ReadToVector replaces the vector on success and leaves it untouched on failure.
  EXPECT_EQ(PACK_READ_OK, file.ReadToVector("v.bin", back));
  EXPECT_EQ(bytes, back);
  EXPECT_EQ(PACK_READ_NOT_FOUND, file.ReadToVector("none.bin", back));
  EXPECT_EQ(bytes, back);

  WriteFile("arc.dat", MakeArchive(Format::Lumens, {{"member.txt", TextBytes(2000)}}));
  ASSERT_EQ(PACK_READ_OK, file.Read("arc\\member.txt"));
  // Save writes the unpacked image of the archive member.
  EXPECT_EQ(PACK_WRITE_OK, file.Save("saved.txt"));
  EXPECT_EQ(TextBytes(2000), Bytes(ReadFileText("saved.txt")));
}

// A link (or a second name) at the name written to, or a file whose name differs only in case,
// is never written through: the data lands in a file of the exact name, and nothing else changes.
TEST_F(PackFileTest, WriteNeverWritesThroughALinkAtTheName) {
  WriteFile("victim.txt", "keep");
  ASSERT_EQ(0, symlink("victim.txt", "soft.jpg"));
  ASSERT_EQ(0, link("victim.txt", "hard.jpg"));
  ASSERT_EQ(0, symlink("victim.txt", "CASE.JPG"));
  // The dangling link must not lead Write to create nowhere/missing.txt.
  ASSERT_EQ(0, symlink("nowhere/missing.txt", "dangling.jpg"));
  CPackFile file;
  for (const char* name : {"soft.jpg", "hard.jpg", "case.jpg", "dangling.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PACK_WRITE_OK, file.Write(name, "new", 3));
    struct stat st;
    ASSERT_EQ(0, lstat(name, &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(1u, st.st_nlink);
    EXPECT_EQ("new", ReadFileText(name));
  }
  EXPECT_EQ("keep", ReadFileText("victim.txt"));
  struct stat st;
  ASSERT_EQ(0, lstat("CASE.JPG", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // left alone
  EXPECT_FALSE(fs::exists("nowhere"));
  // No temporary file is left behind, after a failed write either.
  ASSERT_EQ(0, mkdir("folder.jpg", 0755));
  // Writing over a folder fails; the scan then finds no name containing ".~".
  EXPECT_NE(PACK_WRITE_OK, file.Write("folder.jpg", "x", 1));
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".~")) << entry.path();
  }
}

// Print returns -1 with no stream. Open returns 0 and keeps a stdio stream, 1 when it cannot open,
// and also searches the Ending folder. Print writes its text unformatted, so "%s" stays.
TEST_F(PackFileTest, OpenPrintCloseAndDelete) {
  CPackFile file;
  EXPECT_EQ(-1, file.Print("x"));
  ASSERT_EQ(0, file.Open(".\\log.txt", "w"));
  ASSERT_NE(nullptr, file.GetStream());
  EXPECT_EQ(0, file.Print("hello %s"));
  EXPECT_EQ(0, file.Close());
  EXPECT_EQ(nullptr, file.GetStream());
  EXPECT_EQ("hello %s", ReadFileText("log.txt"));
  EXPECT_EQ(1, file.Open("missing.txt", "r"));
  WriteFile("Ending/e.txt", "e");
  ASSERT_EQ(0, file.Open("e.txt", "r"));
  EXPECT_EQ('e', std::fgetc(file.GetStream()));
  file.Close();

  // With a stream open, Close only closes the stream and keeps the image.
  WriteFile("img.txt", "image");
  ASSERT_EQ(PACK_READ_OK, file.Read("img.txt"));
  ASSERT_EQ(0, file.Open("log.txt", "r"));
  file.Close();
  EXPECT_EQ("image", Text(file.GetData(), file.GetSize()));

  // Reading while a stream is open replaces the image and leaves the stream alone; the
  // destructor frees both (checked by the leak sanitizer).
  ASSERT_EQ(0, file.Open("log.txt", "r"));
  ASSERT_EQ(PACK_READ_OK, file.Read("img.txt"));
  ASSERT_EQ(0, file.Scramble());
  EXPECT_NE(nullptr, file.GetStream());
  {
    CPackFile other;
    ASSERT_EQ(0, other.Open("log.txt", "r"));
    ASSERT_EQ(PACK_READ_OK, other.Read("img.txt"));
  }
  file.Close();
  EXPECT_TRUE(CanOpenFile("img.txt"));
  EXPECT_FALSE(CanOpenFile("nothing.txt"));
  EXPECT_FALSE(CanOpenFile(""));

  // Delete returns -1 for an empty name, 1 for a missing file and 0 once the file is removed.
  EXPECT_EQ(-1, file.Delete(""));
  EXPECT_EQ(1, file.Delete("missing.txt"));
  EXPECT_EQ(0, file.Delete("log.txt"));
  EXPECT_FALSE(fs::exists("log.txt"));
}

// With no image, MakeDiskFile returns 1. A disk file keeps its name and drops the image. An
// archive member is written to a temporary file with "PLK" in its name, which Close deletes.
TEST_F(PackFileTest, MakeDiskFile) {
  CPackFile file;
  EXPECT_EQ(1, file.MakeDiskFile());
  WriteFile("disk.txt", "on disk");
  ASSERT_EQ(PACK_READ_OK, file.Read("disk.txt"));
  EXPECT_EQ(0, file.MakeDiskFile());
  EXPECT_EQ("disk.txt", file.GetName());
  EXPECT_FALSE(file.IsTemporary());
  EXPECT_EQ(nullptr, file.GetData());

  WriteFile("arc.dat", MakeArchive(Format::Lumens, {{"m.txt", TextBytes(900)}}));
  ASSERT_EQ(PACK_READ_OK, file.Read("arc\\m.txt"));
  ASSERT_EQ(0, file.MakeDiskFile());
  EXPECT_TRUE(file.IsTemporary());
  std::string temp = file.GetName();
  // The temporary name is in the game's form; turning '\' into '/' lets host calls open it.
  for (char& c : temp) {
    if (c == '\\') c = '/';
  }
  EXPECT_NE(std::string::npos, GetFileNamePart(temp).find("PLK"));
  EXPECT_EQ(TextBytes(900), Bytes(ReadFileText(temp)));
  file.Close();
  EXPECT_FALSE(fs::exists(temp));
}

// WriteLines ends every line with CRLF whether it had "\n" or "\r\n"; a last line without one gets
// none. It returns 1 when the file cannot be opened.
TEST_F(PackFileTest, WriteLinesEndsLinesWithCrLf) {
  CPackFile file;
  ASSERT_EQ(0, file.WriteLines("lines.txt", {"first\n", "second\r\n", "no break"}));
  EXPECT_EQ("first\r\nsecond\r\nno break", ReadFileText("lines.txt"));
  ASSERT_EQ(PACK_READ_OK, file.Read("lines.txt"));
  std::string line;
  ASSERT_EQ(PACK_LINE_OK, file.ReadLine(line));
  EXPECT_EQ("first", line);
  EXPECT_EQ(1, file.WriteLines("no/such/folder/x.txt", {"x"}));
  // A link at the name is replaced, never written through.
  WriteFile("victim.txt", "keep");
  ASSERT_EQ(0, symlink("victim.txt", "linked.txt"));
  ASSERT_EQ(0, file.WriteLines("linked.txt", {"new\n"}));
  EXPECT_EQ("keep", ReadFileText("victim.txt"));
  EXPECT_EQ("new\r\n", ReadFileText("linked.txt"));
  struct stat st;
  ASSERT_EQ(0, lstat("linked.txt", &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
