// The parameter file: key lookup (prefix and case rules, value splitting), the line helpers, the
// value helpers of the readers, and the readers beside it (stream, scrambled key/value, table).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/param.h"
#include "core/scrambler.h"
#include "pack/pelkfile.h"
#include "platform_testing.h"

namespace {

// Collects everything sent to the debug sink, so tests can compare warnings in full.
std::string g_log;
void CaptureLog(const char* text) { g_log += text; }

typedef std::vector<std::string> Values;

// Path given to pack_fopen for the file that WriteData("param.txt", ...) writes as Data/param.txt.
const char kParam[] = ".\\Data\\param.txt";

// mkdir fails harmlessly when Data already exists. Binary mode keeps "\r\n" as written, and trunc
// drops whatever an earlier test left in the file.
void WriteData(const char* name, const std::string& bytes) {
  ::mkdir("Data", 0755);
  std::ofstream out(std::string("Data/") + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class ParamTest : public ::testing::Test {
 protected:
  // Debug text is routed into g_log. TearDown removes the sink so that later code does not keep
  // appending to this file's log.
  void SetUp() override {
    g_log.clear();
    SetDebugSinkForTesting(CaptureLog);
    SetLogSwitch(FALSE);
  }
  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    SetLogSwitch(FALSE);
  }
  // Writes the text as the parameter file and looks the key up.
  Values Lookup(const std::string& text, const char* key) {
    WriteData("param.txt", text);
    CPackFileHolder file;
    EXPECT_EQ(1, pack_fopen(&file, kParam));
    // The vector is seeded with "stale" so each case shows that ReadParamValues replaces the
    // values rather than appending; the "KEY" case with nothing after the key comes back empty.
    Values values = {"stale"};
    ReadParamValues(&file, key, values);
    pack_fclose(&file);
    return values;
  }
};

TEST_F(ParamTest, LookupTable) {
  struct Case {
    const char* text;
    const char* key;
    Values values;
  };
  // A line matches when it begins with the key in any letter case. The one character after the key
  // is skipped whatever it is, and the rest is split on commas with each value trimmed. "//" and
  // "##" start comments, and a lone LF also ends a line. Worked: key "WIRE_S" on "WIRE_SPEED 8"
  // skips the "P" and yields "EED 8".
  const Case cases[] = {
      {"BALL_GRAVITY 0.245\r\n", "BALL_GRAVITY", {"0.245"}},
      {"ball_gravity 1\r\n", "BALL_GRAVITY", {"1"}},                    // any letter case
      {"BALL_LIMIT -12.0, 12.0,-16.0 ,\t16.0\r\n", "BALL_LIMIT", {"-12.0", "12.0", "-16.0", "16.0"}},
      {"A 1\r\nB 2\r\nA 3,4\r\n", "A", {"1", "3", "4"}},                // both lines, in order
      {"KEY 1,\r\n", "KEY", {"1", ""}},                                 // trailing comma
      {"KEY\r\n", "KEY", {""}},                                         // no values
      {"KEY 1, 2 // note, 3\r\n", "KEY", {"1", "2"}},                   // comment removed
      {"KEY 1 ## note\r\n", "KEY", {"1"}},
      {"KEY,5,6\r\n", "KEY", {"5", "6"}},                               // any one separator
      {"KEY\t7\r\n", "KEY", {"7"}},
      {"KEY 1.5", "KEY", {"1.5"}},                                      // no final line end
      {"KEY", "KEY", {}},                                               // nothing after the key
      {"  \x81\x40KEY\x81\x40 a\x81\x40,\x81\x40 b \r\n", "KEY", {"a", "b"}},
      {"KEY \x82\x40\r\n", "KEY", {"\x82"}},                            // 0x40 trail byte lost
      {"OTHER 1\r\n// KEY 2\r\n\r\n", "KEY", {}},                       // no line matches
      {"WIRE_SPEED 8\r\nWIRE_STICK_TIME 250\r\n", "WIRE_S", {"EED 8", "ICK_TIME 250"}},
      {"KEY a\nb,c\r\n", "KEY", {"a", "b", "c"}},                       // a lone LF separates
  };
  // Each case must produce exactly the listed values and put nothing into the log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.values, Lookup(c.text, c.key));
  }
  EXPECT_EQ("", g_log);
}

// Worked: after the key "CLEAR_GIRL_1P", the 1P2P line's skipped character is the "2", so that
// line gives "P -50", which converts to 0. The matches give 4 + 8 = 12 values in file order.
TEST_F(ParamTest, PrefixMatchOfTheStageClearGirls) {
  const std::string first = "CLEAR_GIRL_1P -90, 6, 42, 34\r\n";
  const std::string both = "CLEAR_GIRL_1P2P -50, 1.9, 2, 34, 90, -4.6, 168, 64\r\n";
  // The 1P lookup also collects the 1P2P line; its first value there begins with "P".
  Values values = Lookup(first + both, "CLEAR_GIRL_1P");
  ASSERT_EQ(12u, values.size());
  EXPECT_EQ((Values{"-90", "6", "42", "34", "P -50", "1.9"}), Values(values.begin(), values.begin() + 6));
  EXPECT_EQ(-90.0f, ParamTextToFloat(values[0]));
  EXPECT_EQ(0.0f, ParamTextToFloat(values[4]));
  // With the 1P2P line first, the 1P values come after it.
  values = Lookup(both + first, "CLEAR_GIRL_1P");
  ASSERT_EQ(12u, values.size());
  EXPECT_EQ("P -50", values[0]);
  EXPECT_EQ("-90", values[8]);
  // The 1P2P lookup sees only its own line.
  EXPECT_EQ(8u, Lookup(first + both, "CLEAR_GIRL_1P2P").size());
}

// A 300-byte value keeps only its first 255 bytes, and the value after the comma is still read as
// "x".
TEST_F(ParamTest, ValuesAreCutAt255Bytes) {
  const std::string longValue(300, 'v');
  const Values values = Lookup("KEY " + longValue + ",x\r\n", "KEY");
  ASSERT_EQ(2u, values.size());
  EXPECT_EQ(std::string(255, 'v'), values[0]);
  EXPECT_EQ("x", values[1]);
}

// The 4000-digit line is skipped whole and reported together with the file name, while the lines
// on either side still give "1" and "2".
TEST_F(ParamTest, OverLongLinesAreReportedAndSkipped) {
  const std::string longLine = "KEY " + std::string(4000, '1') + "\r\n";
  const Values values = Lookup("KEY 1\r\n" + longLine + "KEY 2\r\n", "KEY");
  EXPECT_EQ((Values{"1", "2"}), values);
  EXPECT_NE(std::string::npos, g_log.find("行が長すぎるため読み飛ばしました : "));
  EXPECT_NE(std::string::npos, g_log.find("param.txt"));
}

// A null file leaves the caller's vector untouched for all three readers, whereas an opened file
// replaces its contents.
TEST_F(ParamTest, NullFileLeavesTheValues) {
  Values values = {"kept"};
  ReadKeyValues(nullptr, "KEY", values);
  ReadParamValues(nullptr, "KEY", values);
  EXPECT_EQ(Values{"kept"}, values);
  ReadKeyValuesFromStream(nullptr, "KEY", values);
  EXPECT_EQ(Values{"kept"}, values);
}

// VZ_TEST_SOURCE_DIR must point at the source tree, or the test stops at once. The third argument
// of the readers picks a value by position, so index 1 of PLAYER_SPEED is 3.75.
TEST_F(ParamTest, SampleFileOfTheTree) {
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  ASSERT_NE(nullptr, root);
  std::ifstream in(std::string(root) + "/tests/core/data/param.txt", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream s;
  s << in.rdbuf();
  WriteData("param.txt", s.str());
  CPackFileHolder file;
  ASSERT_EQ(1, pack_fopen(&file, kParam));
  float speed = 0.0f;
  EXPECT_TRUE(ReadParamFloat(&file, "PLAYER_SPEED", 1, speed));
  EXPECT_EQ(3.75f, speed);
  int stick = 0;
  EXPECT_TRUE(ReadParamInt(&file, "WIRE_STICK_TIME", 0, stick));
  EXPECT_EQ(250, stick);
  Values limit;
  ReadParamValues(&file, "BALL_LIMIT", limit);
  EXPECT_EQ((Values{"-12.0", "12.0", "-16.0", "16.0"}), limit);
  pack_fclose(&file);
  EXPECT_EQ("", g_log);
}

// Each reader returns false, keeps the caller's value and logs one warning line when a key or
// index is missing. WIRE_FRAME has only index 0, so index 1 fails. EMPTY has one empty value,
// which converts to 0.
TEST_F(ParamTest, ReaderHelpersKeepTheValueAndWarn) {
  WriteData("param.txt", "WIRE_SPEED 8.5\r\nWIRE_FRAME 50\r\nEMPTY\r\n");
  CPackFileHolder file;
  ASSERT_EQ(1, pack_fopen(&file, kParam));
  float speed = 1.0f;
  EXPECT_TRUE(ReadParamFloat(&file, "WIRE_SPEED", 0, speed));
  EXPECT_EQ(8.5f, speed);
  int frame = 7;
  EXPECT_FALSE(ReadParamInt(&file, "WIRE_FRAME", 1, frame));
  EXPECT_EQ(7, frame);
  EXPECT_EQ("warning : param.txt の WIRE_FRAME に 1 番目の値がありません\n", g_log);
  g_log.clear();
  float gravity = 1.225f;
  EXPECT_FALSE(ReadParamFloat(&file, "PLAYER_GRAVITY", 0, gravity));
  EXPECT_EQ(1.225f, gravity);
  EXPECT_EQ("warning : param.txt に PLAYER_GRAVITY が見つかりません\n", g_log);
  g_log.clear();
  int empty = 3;
  EXPECT_TRUE(ReadParamInt(&file, "EMPTY", 0, empty));  // one empty value converts to 0
  EXPECT_EQ(0, empty);
  // GetParamInt refuses the negative index -1 and returns false.
  EXPECT_FALSE(GetParamInt(Values{"1"}, "K", -1, empty));
  pack_fclose(&file);
  // Without an opened file, every key is missing.
  CPackFileHolder closed;
  EXPECT_FALSE(ReadParamFloat(&closed, "WIRE_SPEED", 0, speed));
  EXPECT_EQ(8.5f, speed);
}

// The float conversion reads a leading decimal number with optional sign and exponent, and gives 0
// when no digits start the text. "inf", "nan" and the 0x form all give 0, and 1e999 becomes the
// largest float. The int conversion stops at the first non-digit, so "1e2" gives 1 and ".5" gives
// 0.
TEST_F(ParamTest, ValueConversionTable) {
  struct Case {
    const char* text;
    float f;
    int i;
  };
  const Case cases[] = {
      {"1.5", 1.5f, 1},  {"-0.25", -0.25f, 0}, {"+3", 3.0f, 3},     {".5", 0.5f, 0},
      {"1e2", 100.0f, 1}, {"2.5E-1x", 0.25f, 2}, {"abc", 0.0f, 0},  {"", 0.0f, 0},
      {"P -50", 0.0f, 0}, {"inf", 0.0f, 0},     {"nan", 0.0f, 0},   {"0x10", 0.0f, 0},
      {"1e999", 3.4028234663852886e38f, 1},     {"-", 0.0f, 0},     {"12abc", 12.0f, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.f, ParamTextToFloat(c.text));
    EXPECT_EQ(c.i, ParamTextToInt(c.text));
  }
}

// A line is blank when only white space, line ends or a comment remain. StripComment cuts in place
// at the earlier of "//" and "##" and returns 1, even for null. StripCommentString gives the same
// cut on a copy. A single "/" is not a comment.
TEST_F(ParamTest, LineHelpers) {
  struct Case {
    const char* line;
    bool blank;
    const char* stripped;
  };
  const Case cases[] = {
      {"", true, ""},
      {"\r\n", true, "\r\n"},
      {" \t@@\x81\x40\r\n", true, " \t@@\x81\x40\r\n"},
      {"  // comment", true, "  "},
      {"## comment", true, ""},
      {"x // a ## b", false, "x "},
      {"a ## b // c", false, "a "},
      {"DATA 1", false, "DATA 1"},
      {"/ x", false, "/ x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.blank, IsBlankLine(c.line));
    std::string copy = c.line;
    EXPECT_EQ(1, StripComment(&copy[0]));
    EXPECT_STREQ(c.stripped, copy.c_str());
    EXPECT_EQ(c.stripped, StripCommentString(c.line));
  }
  EXPECT_TRUE(IsBlankLine(nullptr));
  EXPECT_EQ(1, StripComment(nullptr));
  EXPECT_EQ(3u, CountLeadingWhiteSpace(" \t@x"));
  EXPECT_EQ(0u, CountLeadingWhiteSpace(""));
}

// fputs leaves the stream at its end, yet the reader still finds the early lines, so it reads from
// the start. "key 3" matches in any case, "OTHER 4" does not, and the final "KEY 5" with no line
// end is still read. The over-long line is reported without a file name.
TEST_F(ParamTest, LookupOverAStream) {
  ::mkdir("Data", 0755);
  FILE* f = std::fopen("Data/stream.txt", "w+b");
  ASSERT_NE(nullptr, f);
  const std::string longLine = "KEY " + std::string(4000, '9') + "\r\n";
  std::fputs(("KEY 1,2\r\n" + longLine + "key 3\r\nOTHER 4\r\nKEY 5").c_str(), f);
  Values values;
  ReadKeyValuesFromStream(f, "KEY", values);
  EXPECT_EQ((Values{"1", "2", "3", "5"}), values);
  EXPECT_EQ("行が長すぎるため読み飛ばしました\n", g_log);
  std::fclose(f);
}

// Keys match by prefix and in any case, so "SPEED" and "speed_value" both find SPEED_VALUE. The
// three reads log text whose length, by integer division, is four times the format-error message,
// and no not-found message appears. A missing key gives null or -999, and a value that is not a
// number, "fast", also gives -999. A null file logs the invalid-pointer message once for each
// call.
TEST_F(ParamTest, ScrambledKeyValueFiles) {
  ::mkdir("Data", 0755);
  FILE* f = std::fopen("Data/data.txt", "w+b");
  ASSERT_NE(nullptr, f);
  WriteDataLine(f, "// settings\n");
  WriteDataLine(f, "lonely\n");
  WriteDataLine(f, "SPEED_VALUE %s\n", "fast");
  WriteDataLine(f, "  COUNT %d\n", 12);
  EXPECT_STREQ("fast", ReadDataString(f, "SPEED"));
  EXPECT_STREQ("fast", ReadDataString(f, "speed_value"));
  EXPECT_EQ(12, ReadDataInt(f, "COUNT"));
  EXPECT_EQ(4u, g_log.size() / std::string("ファイル形式が不正です。\n").size());
  EXPECT_EQ(std::string::npos, g_log.find("見つかりません"));
  g_log.clear();
  EXPECT_EQ(nullptr, ReadDataString(f, "MISSING"));
  EXPECT_EQ(-999, ReadDataInt(f, "MISSING"));
  EXPECT_EQ(-999, ReadDataInt(f, "SPEED"));  // "fast" is not a number
  EXPECT_NE(std::string::npos, g_log.find("MISSING が見つかりませんでした。\n"));
  std::fclose(f);
  g_log.clear();
  EXPECT_EQ(nullptr, ReadDataString(nullptr, "KEY"));
  EXPECT_EQ(-999, ReadDataInt(nullptr, "KEY"));
  EXPECT_EQ("ファイルポインタが無効です。\nファイルポインタが無効です。\n", g_log);
}

// A 2000-byte value comes back as its first 1023 bytes.
TEST_F(ParamTest, ReadDataStringBoundsItsTokens) {
  ::mkdir("Data", 0755);
  FILE* f = std::fopen("Data/long.txt", "w+b");
  ASSERT_NE(nullptr, f);
  WriteDataLine(f, "KEY %s\n", std::string(2000, 'z').c_str());
  const char* value = ReadDataString(f, "KEY");
  ASSERT_NE(nullptr, value);
  EXPECT_EQ(std::string(1023, 'z'), value);
  std::fclose(f);
}

// Comment and blank lines are skipped. "ROW 7" is logged with the path and the raw line but gives
// no values, and the key matches in any case, so "data" counts. The trailing comma of "DATA
// 4,5,6," adds no empty value. Worked: 4 data lines give rows = 4, columns = 3 and 9 values.
TEST_F(ParamTest, DataTables) {
  WriteData("table.txt",
            "// a table\r\nDATA 1, 2, 3\r\n\r\nDATA 4,5,6,\r\nROW 7\r\ndata 8, 9 ,10");
  Values values;
  int columns = 0;
  int rows = 0;
  EXPECT_EQ(1, ReadDataTable(".\\Data\\table.txt", values, &columns, &rows));
  EXPECT_EQ(3, columns);
  EXPECT_EQ(4, rows);
  EXPECT_EQ((Values{"1", "2", "3", "4", "5", "6", "8", "9", "10"}), values);
  EXPECT_EQ(".\\Data\\table.txt の書式にエラーがあります\nROW 7\r\n\n", g_log);
  // A second read appends to the vector, so 9 + 9 = 18 values, and null counts are accepted.
  EXPECT_EQ(1, ReadDataTable(".\\Data\\table.txt", values, nullptr, nullptr));
  EXPECT_EQ(18u, values.size());
  // A missing file and a null path both return 0.
  EXPECT_EQ(0, ReadDataTable(".\\Data\\missing.txt", values, &columns, &rows));
  EXPECT_EQ(0, ReadDataTable(nullptr, values, &columns, &rows));
}

// Data values outside the usable range: the nearest end (Bound) or the default (Check), reported
// once for each file, entry and value.
TEST_F(ParamTest, DataValuesAreBoundedAndReportedOnce) {
  // The reset clears the memory of reports already made, so the first out-of-range calls here are
  // reported; the sink is then set again.
  ResetDiagnosticState();
  SetDebugSinkForTesting(CaptureLog);
  // Bound returns 5, which is in range, unchanged and moves INT_MIN and INT_MAX to the nearer end,
  // 0 and 10. A NaN float goes to the low end, -1. Check ignores the value and returns the
  // default: -1 for B gives 3, and 0.0 for D gives 2.
  EXPECT_EQ(5, BoundDataInt(5, 0, 10, "f.txt", "A"));
  EXPECT_EQ(0, BoundDataInt(INT_MIN, 0, 10, "f.txt", "A"));
  EXPECT_EQ(10, BoundDataInt(INT_MAX, 0, 10, "f.txt", "A"));
  EXPECT_EQ(3, CheckDataInt(-1, 0, 10, 3, "f.txt", "B"));
  EXPECT_EQ(1.0f, BoundDataFloat(1e30f, -1.0f, 1.0f, "f.txt", "C"));
  EXPECT_EQ(-1.0f, BoundDataFloat(NAN, -1.0f, 1.0f, "f.txt", "C"));
  EXPECT_EQ(2.0f, CheckDataFloat(0.0f, 0.5f, 8.0f, 2.0f, "f.txt", "D"));
  EXPECT_NE(std::string::npos, g_log.find("f.txt の A = -2147483648 は 0 〜 10 の外です。0 を使います")) << g_log;
  EXPECT_NE(std::string::npos, g_log.find("f.txt の D = 0 は 0.5 〜 8 の外です。2 を使います")) << g_log;
  g_log.clear();
  // The same file, entry and value again: the value is bounded, the report not repeated.
  EXPECT_EQ(0, BoundDataInt(INT_MIN, 0, 10, "f.txt", "A"));
  EXPECT_EQ(3, CheckDataInt(-1, 0, 10, 3, "f.txt", "B"));
  EXPECT_EQ("", g_log);
  // The same entry with a different value, -7, is reported again, so the once-only memory includes
  // the value.
  EXPECT_EQ(0, BoundDataInt(-7, 0, 10, "f.txt", "A"));
  EXPECT_NE(std::string::npos, g_log.find("A = -7")) << g_log;
}

// The tab control must be a child of the parent with the same client size. Other style bits may be
// set too, so only the listed styles are compared, by masking.
TEST_F(ParamTest, TabControlCoversTheParentsClientArea) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "ParamTestParent";
  RegisterClassA(&windowClass);
  HWND parent = CreateWindowExA(0, "ParamTestParent", "parent", WS_VISIBLE, 0, 0, 320, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, parent);
  HWND tab = CreateTabControl(parent);
  ASSERT_NE(nullptr, tab);
  EXPECT_EQ(parent, GetParent(tab));
  RECT parentRect;
  RECT tabRect;
  GetClientRect(parent, &parentRect);
  GetClientRect(tab, &tabRect);
  EXPECT_EQ(parentRect.right - parentRect.left, tabRect.right - tabRect.left);
  EXPECT_EQ(parentRect.bottom - parentRect.top, tabRect.bottom - tabRect.top);
  const LONG style = GetWindowLongA(tab, GWL_STYLE);
  const LONG expected = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH;
  EXPECT_EQ(expected, style & expected);
  DestroyWindow(parent);
}

}  // namespace
