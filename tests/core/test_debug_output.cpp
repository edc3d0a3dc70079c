// Debugger print, flag-routed output and the two log files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "direct3d.h"
#include "test_debug_capture.h"

namespace {

// Adds removal of both log files to the base fixture, so each test sees only what it writes
// itself.
class DebugOutputTest : public DebugCaptureTest {
 protected:
  void SetUp() override {
    DebugCaptureTest::SetUp();
    std::remove("debug_info.txt");
    std::remove("OpenLog.txt");
  }
};

// The base fixture's reset must leave debug output on and the log switch off; the test then flips
// both and checks that they change.
TEST_F(DebugOutputTest, SwitchesStartAsAtLoad) {
  EXPECT_TRUE(IsDebugOutputEnabled());
  EXPECT_FALSE(GetLogSwitch());
  EnableDebugOutput(FALSE);
  SetLogSwitch(TRUE);
  EXPECT_FALSE(IsDebugOutputEnabled());
  EXPECT_TRUE(GetLogSwitch());
}

struct RoutingCase {
  BOOL outputSwitch;
  int flags;
  bool returnsLength;
  bool reachesDebugger;
};

// As the table shows, with the switch off only flag 0x1 lets a text through. Flag 0x4 sends it to
// the debugger, and file output also needs the log switch. A text that passes returns its length;
// a dropped one returns 0.
TEST_F(DebugOutputTest, RoutesBySwitchForceAndDebuggerFlag) {
  const RoutingCase cases[] = {
      {FALSE, 0x4, false, false},  // switch off: dropped
      {FALSE, 0x5, true, true},    // forced to the debugger
      {FALSE, 0x3, true, false},   // forced to the file, but the log switch is off
      {FALSE, 0x1, true, false},   // forced to nowhere
      {FALSE, 0x0, false, false},
      {FALSE, 0x8, false, false},  // a window flag without force
      {TRUE, 0x4, true, true},
      {TRUE, 0x0, true, false},
      {TRUE, 0x2, true, false},
      {TRUE, 0x8, true, false},    // no debug window exists
      {TRUE, 0x1FFF, true, true},
  };
  const char text[] = "ERROR 22 : BGMの読み込みに失敗しました [a.wav]\n";
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "switch " << c.outputSwitch << " flags 0x" << std::hex << c.flags);
    Captured().clear();
    EnableDebugOutput(c.outputSwitch);
    const int result = DebugOutput(c.flags, text);
    EXPECT_EQ(result, c.returnsLength ? static_cast<int>(std::strlen(text)) : 0);
    if (c.reachesDebugger) {
      ASSERT_EQ(Captured().size(), 1u);
      EXPECT_EQ(Captured()[0], text);
    } else {
      EXPECT_TRUE(Captured().empty());
    }
  }
  // The log switch stays off throughout, so even the file-flagged cases create no file.
  EXPECT_FALSE(FileExists("debug_info.txt"));
}

// All three entry points cut the text at 1023 characters and return the cut length.
TEST_F(DebugOutputTest, LongTextsAreCutTo1023Characters) {
  const std::string longText(2000, 'x');
  EXPECT_EQ(DebugOutput(0x4, longText.c_str()), 1023);
  EXPECT_EQ(DebugPrintf(0x4, "%s", longText.c_str()), 1023);
  EXPECT_EQ(DebugTrace("%s", longText.c_str()), 1023);
  ASSERT_EQ(Captured().size(), 3u);
  for (const std::string& sent : Captured()) EXPECT_EQ(sent, std::string(1023, 'x'));

  // Exactly 1023 characters pass whole.
  Captured().clear();
  // A text of exactly 1023 characters is the boundary and passes unchanged.
  EXPECT_EQ(DebugOutput(0x4, longText.substr(0, 1023).c_str()), 1023);
  ASSERT_EQ(Captured().size(), 1u);
  EXPECT_EQ(Captured()[0].size(), 1023u);
}

TEST_F(DebugOutputTest, NullTextIsAnEmptyText) {
  // A null text is sent as an empty string and returns 0.
  EXPECT_EQ(DebugOutput(0x4, nullptr), 0);
  ASSERT_EQ(Captured().size(), 1u);
  EXPECT_EQ(Captured()[0], "");
}

// DebugPrint writes to the debugger even with debug output disabled, and returns the formatted
// byte length.
TEST_F(DebugOutputTest, DebugPrintIsNotGatedAndFormats) {
  EnableDebugOutput(FALSE);
  EXPECT_EQ(DebugPrint("%s の読み込みに失敗しました\n", "stage.txt"),
            static_cast<int>(std::strlen("stage.txt の読み込みに失敗しました\n")));
  EXPECT_EQ(DebugPrint("warning 3 : ID = %04d execute SetValue(%s, %d)\n", 7, "HP", -2),
            static_cast<int>(std::strlen("warning 3 : ID = 0007 execute SetValue(HP, -2)\n")));
  ASSERT_EQ(Captured().size(), 2u);
  EXPECT_EQ(Captured()[0], "stage.txt の読み込みに失敗しました\n");
  EXPECT_EQ(Captured()[1], "warning 3 : ID = 0007 execute SetValue(HP, -2)\n");
}

// DebugPrint has the lower limit of 255 characters.
TEST_F(DebugOutputTest, DebugPrintCutsOverlongTextsTo255Characters) {
  const std::string longText(300, 'y');
  EXPECT_EQ(DebugPrint("%s", longText.c_str()), 255);
  // A cut through a three-byte character drops the whole character.
  const std::string japanese = std::string(254, 'a') + "あい";
  // 254 a's plus あ would need bytes 255 to 257, past the limit, so あ and い are both dropped and
  // 254 is returned.
  EXPECT_EQ(DebugPrint("%s", japanese.c_str()), 254);
  ASSERT_EQ(Captured().size(), 2u);
  EXPECT_EQ(Captured()[0], std::string(255, 'y'));
  EXPECT_EQ(Captured()[1], std::string(254, 'a'));
}

// Unlike DebugOutput, these return the formatted length whether or not the text is delivered;
// "layout 12\n" is 10 bytes.
TEST_F(DebugOutputTest, DebugPrintfAndTraceReturnTheirLengthEvenWhenDropped) {
  EnableDebugOutput(FALSE);
  EXPECT_EQ(DebugTrace("layout %d\n", 12), 10);
  EXPECT_EQ(DebugPrintf(0x4, "layout %d\n", 12), 10);
  EXPECT_TRUE(Captured().empty());
  // Flags 0x7 include the force and debugger bits, so this text reaches the debugger even with
  // output disabled.
  EXPECT_EQ(DebugPrintf(0x7, "music %s\n", "bgm.wav"), 14);
  EnableDebugOutput(TRUE);
  EXPECT_EQ(DebugTrace("layout %d\n", 34), 10);
  ASSERT_EQ(Captured().size(), 2u);
  EXPECT_EQ(Captured()[0], "music bgm.wav\n");
  EXPECT_EQ(Captured()[1], "layout 34\n");
}

// Each D3DX error is printed as D3DXGetErrorString's text plus a newline; an unlisted code still
// gets a text, different from a known one's.
TEST_F(DebugOutputTest, OutputToDebuggerAndD3DXErrors) {
  OutputToDebugger("plain text\n");
  DebugPrintD3DXError(DDERR_INVALIDRECT);
  DebugPrintD3DXError(static_cast<HRESULT>(0x87654321u));
  char name[256];
  ASSERT_EQ(D3DXGetErrorString(DDERR_INVALIDRECT, name, sizeof(name)), S_OK);
  char unknown[256];
  ASSERT_EQ(D3DXGetErrorString(static_cast<HRESULT>(0x87654321u), unknown, sizeof(unknown)), S_OK);
  ASSERT_EQ(Captured().size(), 3u);
  EXPECT_EQ(Captured()[0], "plain text\n");
  EXPECT_EQ(Captured()[1], std::string(name) + "\n");
  EXPECT_EQ(Captured()[2], std::string(unknown) + "\n");
  EXPECT_NE(std::string(name), std::string(unknown));
}

// Without the log switch neither file is opened: the old contents stay, and WriteLog returns 0.
TEST_F(DebugOutputTest, LogFilesStayUntouchedWithoutTheLogSwitch) {
  WriteFile("debug_info.txt", "kept\n");
  WriteFile("OpenLog.txt", "kept too\n");
  AppendDebugInfo("text\n");
  EXPECT_EQ(DebugOutput(0x3, "forced\n"), 7);
  EXPECT_EQ(WriteLog("%s 読み込み : %d %s\n", "a.bmp", 10, "util"), 0);
  EXPECT_EQ(ReadFile("debug_info.txt"), "kept\n");
  EXPECT_EQ(ReadFile("OpenLog.txt"), "kept too\n");
}

// The first write of the run replaces the earlier file, and later writes append. With output
// disabled, 0x2 alone is dropped but 0x3 is forced into the file; no text here carries 0x4.
TEST_F(DebugOutputTest, DebugInfoIsDeletedByTheFirstWriteThenAppended) {
  WriteFile("debug_info.txt", "from an earlier run\n");
  SetLogSwitch(TRUE);
  EXPECT_EQ(DebugOutput(0x2, "first\n"), 6);
  AppendDebugInfo("second\n");
  EnableDebugOutput(FALSE);
  EXPECT_EQ(DebugOutput(0x2, "dropped\n"), 0);
  EXPECT_EQ(DebugPrintf(0x3, "music %d\n", 3), 8);
  EXPECT_EQ(ReadFile("debug_info.txt"), "first\nsecond\nmusic 3\n");
  EXPECT_TRUE(Captured().empty());
}

TEST_F(DebugOutputTest, OpenLogIsDeletedByTheFirstWriteThenAppended) {
  WriteFile("OpenLog.txt", "from an earlier run\n");
  SetLogSwitch(TRUE);
  const std::string first = "stage.bmp 読み込み : 120 util\n";
  EXPECT_EQ(WriteLog("%s 読み込み : %d %s\n", "stage.bmp", 120, "util"), static_cast<int>(first.size()));
  // 28 bytes: 失敗 is six bytes in UTF-8, and the remaining 22 characters are ASCII.
  EXPECT_EQ(WriteLog("%s 失敗 : %d %s\n", "stage.bmp", 124, "util"), 28);
  EXPECT_EQ(ReadFile("OpenLog.txt"), first + "stage.bmp 失敗 : 124 util\n");
}

// WriteLog's limit is 6143 characters, and the file holds exactly the cut text.
TEST_F(DebugOutputTest, WriteLogCutsOverlongTextsTo6143Characters) {
  SetLogSwitch(TRUE);
  const std::string longText(7000, 'z');
  EXPECT_EQ(WriteLog("%s", longText.c_str()), 6143);
  EXPECT_EQ(ReadFile("OpenLog.txt"), std::string(6143, 'z'));
}

TEST_F(DebugOutputTest, WriteLogAnswersItsLengthWhenTheFileCannotBeOpened) {
  SetLogSwitch(TRUE);
  std::remove("OpenLog.txt");
  // A folder of that name makes the open fail.
  ASSERT_EQ(mkdir("OpenLog.txt", 0755), 0);
  // Opening the folder fails, yet WriteLog returns the 6 bytes of "12345\n", and debug_info.txt is
  // still written.
  EXPECT_EQ(WriteLog("%d\n", 12345), 6);
  AppendDebugInfo("still fine\n");
  EXPECT_EQ(rmdir("OpenLog.txt"), 0);
  EXPECT_EQ(ReadFile("debug_info.txt"), "still fine\n");
}

struct FormatCase {
  size_t size;
  std::string text;
  std::string expected;
};

// The size includes the terminator, so at most size - 1 bytes are kept, and a UTF-8 sequence that
// does not fit whole is dropped entirely. ｾｰﾌﾞ in 8 bytes keeps two three-byte characters (6
// bytes), since a third would need 9.
TEST(FormatDebugText, CutsInsideTheBufferWithoutHalfCharacters) {
  const FormatCase cases[] = {
      {1, "abc", ""},
      {4, "abc", "abc"},
      {4, "abcd", "abc"},
      {4, "aé", "aé"},            // two-byte character fits
      {3, "aé", "a"},             // two-byte character cut in half
      {5, "aあ", "aあ"},          // three-byte character fits
      {4, "aあ", "a"},            // three-byte character cut after two bytes
      {3, "aあ", "a"},            // ... after one byte
      {5, "a\xF0\x9F\x98\x80", "a"},  // four-byte character cut after three bytes
      {6, "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
      {8, "ｾｰﾌﾞ", "ｾｰ"},      // half-width katakana (three bytes each)
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.size));
    char buffer[16];
    // The '#' fill makes any write past the buffer visible at buffer[size].
    std::memset(buffer, '#', sizeof(buffer));
    const int length = FormatDebugText(buffer, c.size, "%s", c.text.c_str());
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(buffer[c.size], '#');  // nothing written past the buffer
  }
}

}  // namespace
