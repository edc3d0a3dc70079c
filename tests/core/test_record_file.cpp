// Record files: the reader (header, data lines, messages), record copies, the by-label
// operations, reading one record and writing a record file, and the record templates.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CharTemplateSet.h"
#include "core/Compare.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "core/fields/elasticrecord.h"
#include "core/scrambler.h"
#include "pack/pelkfile.h"
#include "platform_testing.h"

namespace {

// Collects every debug message of a test in order; the expectations compare the whole text, so an
// extra or missing newline makes them fail. SetUp empties it and installs CaptureLog as the sink.
std::string g_log;
void CaptureLog(const char* text) { g_log += text; }

// The loader is given this backslash path while WriteData creates the file through "Data/"; the
// messages quote the path in this backslash form, as the expected strings show.
const char kFile[] = ".\\Data\\test.txt";

// The result of mkdir is ignored, so a directory left by an earlier test does not stop the write.
// The file is truncated and written byte for byte in binary mode, so the CR LF pairs in the test
// texts reach the reader as written.
void WriteData(const char* name, const std::string& bytes) {
  ::mkdir("Data", 0755);
  std::ofstream out(std::string("Data/") + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Each test starts with an empty log, the log switch off and no template or compare singleton.
// TearDown frees the loaded records, destroys both singletons and removes the test file, so no
// state carries over into the next test.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    SetDebugSinkForTesting(CaptureLog);
    SetLogSwitch(FALSE);
  }
  void TearDown() override {
    DeleteRecords(records);
    SetDebugSinkForTesting(nullptr);
    SetLogSwitch(FALSE);
    CCharTemplateSet::DestroyInstance();
    CCompare::DestroyInstance();
    std::remove("Data/test.txt");
  }
  // Writes the text as the test record file and reads it.
  int Load(const std::string& text) {
    WriteData("test.txt", text);
    return CCharTemplateSet::Load(kFile, records);
  }
  // Uses find rather than operator[], so an ID that was not read yields nullptr instead of adding
  // an empty map entry.
  CElasticRecord* Record(int id) {
    auto it = records.find(id);
    return it == records.end() ? nullptr : it->second;
  }
  RecordMap records;
};

// Declares three columns: ID, NUMBER under the label NUM and TITLE under the label NAME. Data
// lines give values in that order, so "DATA 1, 7, Red ball" sets ID 1, NUMBER 7 and TITLE "Red
// ball".
const char kHeader[] = "STARTRECORD\r\nID ID\r\nNUMBER NUM\r\nTITLE NAME\r\nENDRECORD\r\n";

TEST_F(RecordFileTest, ReadsASmallFile) {
  // A comment line before STARTRECORD is skipped without a message. The spaces after the commas
  // are dropped, as the TITLE "Red ball" with no leading space shows.
  ASSERT_EQ(1, Load(std::string("// balls\r\n") + kHeader +
                    "DATA 1, 7, Red ball\r\nDATA 2, 9, Blue ball\r\n"));
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(7, Record(1)->GetInt("NUMBER"));
  EXPECT_EQ("Red ball", Record(1)->GetString("TITLE"));
  EXPECT_EQ(9, Record(2)->GetInt("NUMBER"));
  EXPECT_EQ("Blue ball", Record(2)->GetString("TITLE"));
  EXPECT_EQ("", g_log);
}

TEST_F(RecordFileTest, KeywordsInAnyCaseAndIndentedLines) {
  // Keywords match in any case, and leading tabs, spaces and full-width spaces are skipped.
  // "data1,2" shows that no space is needed between DATA and the first value.
  ASSERT_EQ(1, Load("startrecord\r\n\tID ID\r\n\x81\x40SIZE SZ\r\nEndRecord\r\n"
                    "data1,2\r\n"
                    "  \t DATA 3,4\r\n"
                    "\x81\x40\x81\x40" "Data 5,6\r\n"));
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(2, Record(1)->GetInt("SIZE"));
  EXPECT_EQ(4, Record(3)->GetInt("SIZE"));
  EXPECT_EQ(6, Record(5)->GetInt("SIZE"));
  EXPECT_EQ("", g_log);
}

TEST_F(RecordFileTest, BlankLinesAndComments) {
  // Lines made only of @ signs or only of full-width spaces, indented "//" and "##" comments, and
  // empty lines all pass without a message.
  ASSERT_EQ(1, Load(std::string(kHeader) +
                    "@@@@\r\n"
                    "\x81\x40\x81\x40\r\n"
                    "   // note\r\n"
                    "\t## note\r\n"
                    "\r\n"
                    "DATA 3, 4 // four, Name\r\n"
                    "DATA 4, 5, Title // note\r\n"));
  ASSERT_EQ(2u, records.size());
  // A comment after a value stays part of it: the integer reads the number before it.
  EXPECT_EQ(4, Record(3)->GetInt("NUMBER"));
  EXPECT_EQ("Name", Record(3)->GetString("TITLE"));
  // In the last column the comment text is kept verbatim as part of the string.
  EXPECT_EQ("Title // note", Record(4)->GetString("TITLE"));
  EXPECT_EQ("", g_log);
}

TEST_F(RecordFileTest, HeaderLineCases) {
  struct Case {
    const char* header;  // between STARTRECORD and the data
    const char* data;
    const char* log;
    int number;
  };
  const Case cases[] = {
      // ENDRECORD with a comment is two tokens: a key line with the unknown key ENDRECORD.
      {"ID ID\r\nENDRECORD // end\r\nNUMBER N\r\nENDRECORD\r\n", "DATA 1,5\r\n",
       "型 ENDRECORD は扱うことができません。\n", 5},
      // A third token is ignored.
      {"ID ID extra\r\nNUMBER N more tokens\r\nENDRECORD\r\n", "DATA 1,6\r\n", "", 6},
      // Two tokens joined by a full-width space are one token.
      {"ID ID\r\nNUMBER\x81\x40N\r\nNUMBER N\r\nENDRECORD\r\n", "DATA 1,7\r\n",
       "ファイル形式が不正です : .\\Data\\test.txt\n", 7},
      // An unknown key declares no column: the later columns shift left.
      {"ID ID\r\nCOLOR C\r\nNUMBER N\r\nENDRECORD\r\n", "DATA 1,8,9\r\n",
       "型 COLOR は扱うことができません。\n", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    g_log.clear();
    DeleteRecords(records);
    // Each case reloads into an emptied map with an emptied log, so the log check sees only that
    // case's messages, and every case must still yield record 1.
    ASSERT_EQ(1, Load(std::string("STARTRECORD\r\n") + c.header + c.data));
    ASSERT_NE(nullptr, Record(1));
    EXPECT_EQ(c.number, Record(1)->GetInt("NUMBER"));
    EXPECT_EQ(c.log, g_log);
  }
}

TEST_F(RecordFileTest, LinesOutsideTheHeader) {
  // DATA 9,9 and the text line before the first STARTRECORD are ignored. After the header, the
  // second STARTRECORD and "not data" are the only lines that are not DATA lines, and DATA 2,3,y
  // after them still yields record 2.
  ASSERT_EQ(1, Load(std::string("DATA 9,9\r\nrandom text\r\n") + kHeader +
                    "DATA 1,2,x\r\nSTARTRECORD\r\nnot data\r\nDATA 2,3,y\r\n"));
  EXPECT_EQ(2u, records.size());  // nothing before STARTRECORD counts, without a message
  EXPECT_EQ(nullptr, Record(9));
  EXPECT_EQ(
      "データ形式が不正です : .\\Data\\test.txt\n"
      "データ形式が不正です : .\\Data\\test.txt\n",
      g_log);
}

TEST_F(RecordFileTest, EmptyFilesAndMissingFiles) {
  // An empty file and a header with no DATA lines both count as a successful read, with no records
  // and no message.
  EXPECT_EQ(1, Load(""));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(1, Load(kHeader));
  EXPECT_TRUE(records.empty());
  // A missing file or a null name returns 0 and leaves what the map already holds: the
  // pre-inserted record 5 survives, and TearDown frees it.
  records[5] = new CElasticRecord();
  EXPECT_EQ(0, CCharTemplateSet::Load(".\\Data\\missing.txt", records));
  EXPECT_EQ(1u, records.size());
  EXPECT_EQ(0, CCharTemplateSet::Load(nullptr, records));
  EXPECT_EQ("", g_log);
}

TEST_F(RecordFileTest, ShortDataLinesKeepThePreviousLinesValues) {
  // "DATA 2" gives only the ID, so record 2 starts from record 1's values: NUMBER 7 and TITLE
  // "One".
  ASSERT_EQ(1, Load(std::string(kHeader) + "DATA 1, 7, One\r\nDATA 2\r\nDATA 3, 8,\r\n"));
  EXPECT_EQ(7, Record(2)->GetInt("NUMBER"));
  EXPECT_EQ("One", Record(2)->GetString("TITLE"));
  // A comma after the last value gives the next column the empty value.
  EXPECT_EQ(8, Record(3)->GetInt("NUMBER"));
  // The empty TITLE value reads back as "noData", not as an empty string.
  EXPECT_EQ("noData", Record(3)->GetString("TITLE"));
  // The records are copies: record 1 is unchanged.
  EXPECT_EQ("One", Record(1)->GetString("TITLE"));
}

TEST_F(RecordFileTest, EmptyValuesAndSurplusValues) {
  // In "DATA 4,," NUMBER gets the empty value, which reads as 0. In "DATA 5,6,7,8" the surplus 7
  // and 8 have no column, yet record 5 is stored with NUMBER 6 and no message is logged.
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\nNUMBER N\r\nENDRECORD\r\nDATA 4,,\r\nDATA 5,6,7,8\r\n"));
  EXPECT_EQ(0, Record(4)->GetInt("NUMBER"));
  EXPECT_EQ(6, Record(5)->GetInt("NUMBER"));
  EXPECT_EQ("", g_log);
}

TEST_F(RecordFileTest, LabelsBoundTwice) {
  // The same label on two key lines: both columns fill the field of the last key line.
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\nNUMBER L\r\nPOWER L\r\nENDRECORD\r\nDATA 1,5,6\r\n"));
  // Trace: 5 goes to POWER through the label L, then 6 overwrites it, and NUMBER is never filled.
  EXPECT_EQ(0, Record(1)->GetInt("NUMBER"));
  EXPECT_EQ(6, Record(1)->GetInt("POWER"));
  DeleteRecords(records);
  // Two labels on one key: the later column wins.
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\nSIZE A\r\nSIZE B\r\nENDRECORD\r\nDATA 1,5,6\r\n"));
  // 5 lands in SIZE first, then 6 overwrites it.
  EXPECT_EQ(6, Record(1)->GetInt("SIZE"));
}

TEST_F(RecordFileTest, LastLineWithoutLineEndAndDuplicateIds) {
  // The final line has no CR LF and is still read. Both lines carry ID 1, so one record remains,
  // holding the later value 15 instead of 3.
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\nNUMBER N\r\nENDRECORD\r\nDATA 1,3\r\nDATA 1,15"));
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(15, Record(1)->GetInt("NUMBER"));
}

TEST_F(RecordFileTest, CountArrayColumns) {
  // Here the _NUM keys take a count followed by that many elements, stored as the _NUM key's
  // array, and the key after each one is its element column. Trace for record 1: ID 1, count 2,
  // elements 10 and 20, SIZE 5, count 2, elements a.bmp and b.bmp.
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\nDISRUPT_NUM DN\r\nDISRUPT D\r\nSIZE S\r\n"
                    "INDEX_NUM IN\r\nINDEX I\r\nENDRECORD\r\n"
                    "DATA 1, 2, 10, 20, 5, 2, a.bmp, b.bmp\r\n"
                    "DATA 2, 0, 6, 1, c.bmp\r\n"
                    "DATA 3, 3, 10, 20\r\n"));
  CElasticRecord* one = Record(1);
  EXPECT_EQ(2, one->GetInt("DISRUPT_NUM"));
  EXPECT_EQ((std::vector<int>{10, 20}), one->GetIntArray("DISRUPT_NUM"));
  EXPECT_EQ(0, one->GetInt("DISRUPT"));  // the element column does not fill its own key
  EXPECT_EQ(5, one->GetInt("SIZE"));
  EXPECT_EQ((std::vector<std::string>{"a.bmp", "b.bmp"}), one->GetStringArray("INDEX_NUM"));
  // Record 2: the count 0 takes no element values, so 6 goes to SIZE, then INDEX_NUM gets the
  // count 1 and the element c.bmp.
  CElasticRecord* two = Record(2);
  EXPECT_TRUE(two->GetIntArray("DISRUPT_NUM").empty());
  EXPECT_EQ(6, two->GetInt("SIZE"));  // a count of 0 still takes two columns
  EXPECT_EQ((std::vector<std::string>{"c.bmp"}), two->GetStringArray("INDEX_NUM"));
  // Too few elements stop the line: the later columns keep the previous line's values.
  CElasticRecord* three = Record(3);
  // Record 3 asks for 3 elements but the line ends after 10 and 20. Those two come from this line
  // (record 2's array was empty), SIZE keeps record 2's 6, and the message quotes the count 3.
  EXPECT_EQ((std::vector<int>{10, 20}), three->GetIntArray("DISRUPT_NUM"));
  EXPECT_EQ(6, three->GetInt("SIZE"));
  EXPECT_EQ("要素が足りません。数 : 3\n", g_log);
}

TEST_F(RecordFileTest, HeaderWithoutAnIdColumnIsRejected) {
  // Without an ID key, nothing after the header is stored and one message is logged, yet Load
  // still returns 1. An empty header is treated the same way.
  ASSERT_EQ(1, Load("STARTRECORD\r\nNUMBER N\r\nENDRECORD\r\nDATA 1,2\r\n"));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ("データ形式が不正です : .\\Data\\test.txt\n", g_log);
  g_log.clear();
  ASSERT_EQ(1, Load("STARTRECORD\r\nENDRECORD\r\nDATA 1,2\r\n"));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ("データ形式が不正です : .\\Data\\test.txt\n", g_log);
}

TEST_F(RecordFileTest, OverLongLinesAreReportedAndSkipped) {
  const std::string longTitle(5000, 'x');
  // The 5000-byte title makes the whole DATA 2 line too long, so it is skipped with one message.
  // Reading resumes at the next line, so record 3 is stored.
  ASSERT_EQ(1, Load(std::string(kHeader) + "DATA 1,2,short\r\nDATA 2,3," + longTitle +
                    "\r\nDATA 3,4,after\r\n"));
  EXPECT_EQ(2u, records.size());
  EXPECT_EQ(nullptr, Record(2));
  EXPECT_EQ("after", Record(3)->GetString("TITLE"));
  EXPECT_EQ("行が長すぎるため読み飛ばしました : .\\Data\\test.txt\n", g_log);
  // A line that just fits with its CR LF is read; one byte more does not fit.
  for (int extra = 0; extra < 2; ++extra) {
    SCOPED_TRACE(extra);
    g_log.clear();
    DeleteRecords(records);
    const std::string prefix = "DATA 7,8,";
    // Limit trace: the prefix is 9 bytes, so with extra 0 the title is 3060 bytes and the line
    // with CR LF is 3071 bytes, which is read. With extra 1 the line is 3072 bytes and is skipped.
    const std::string title(3072 - 3 - prefix.size() + extra, 'y');
    ASSERT_EQ(1, Load(std::string(kHeader) + prefix + title + "\r\n"));
    EXPECT_EQ(extra == 0 ? 1u : 0u, records.size());
    if (extra == 0) {
      EXPECT_EQ(title, Record(7)->GetString("TITLE"));
    }
  }
}

TEST_F(RecordFileTest, OverLongKeyTokensAreMalformed) {
  const std::string longKey(1024, 'K');
  // A 1024-byte token, whether it is the key or the label, makes its key line malformed and logs
  // one message. NUMBER stays unbound, so the data value 2 has no column and NUMBER reads 0.
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\n" + longKey + " L\r\nNUMBER " + longKey +
                    "\r\nENDRECORD\r\nDATA 1,2\r\n"));
  EXPECT_EQ(
      "ファイル形式が不正です : .\\Data\\test.txt\n"
      "ファイル形式が不正です : .\\Data\\test.txt\n",
      g_log);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(0, Record(1)->GetInt("NUMBER"));
  // 1023 bytes still make a token.
  g_log.clear();
  DeleteRecords(records);
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\nNUMBER " + std::string(1023, 'L') +
                    "\r\nENDRECORD\r\nDATA 1,2\r\n"));
  EXPECT_EQ(2, Record(1)->GetInt("NUMBER"));
  EXPECT_EQ("", g_log);
}

TEST_F(RecordFileTest, UnfilledKeysReadAsZero) {
  ASSERT_EQ(1, Load("STARTRECORD\r\nID ID\r\nENDRECORD\r\nDATA 3\r\n"));
  CElasticRecord* record = Record(3);
  // Keys that were never bound, such as POINT, BGM and ENEMY_NUM, are still present and read as 0,
  // 0.0, an empty string or an empty array.
  EXPECT_EQ(0, record->GetInt("POINT"));
  EXPECT_EQ(0.0f, record->GetFloat("POINT"));
  EXPECT_EQ("", record->GetString("BGM"));
  EXPECT_TRUE(record->GetIntArray("ENEMY_NUM").empty());
  EXPECT_TRUE(record->GetFloatArray("ENEMY_NUM").empty());
}

// ---------------------------------------------------------------------------------------------
// The record object
// ---------------------------------------------------------------------------------------------
class RecordTest : public RecordFileTest {
 protected:
  // A record with the columns ID, DISRUPT_NUM, DISRUPT, TITLE filled from one data text.
  void Fill(CElasticRecord& record, const char* text) {
    // Each AddField binds a key to a label and appends a column, so the call order is the order
    // SetData reads. For example, "5, 2, 10, 20, Title" fills ID 5, DISRUPT_NUM with the count 2
    // and the elements 10 and 20, then TITLE.
    record.AddField("ID", "ID");
    record.AddField("DISRUPT_NUM", "DISRUPT_NUM");
    record.AddField("DISRUPT", "DISRUPT");
    record.AddField("TITLE", "NAME");
    record.SetData(text);
  }
};

TEST_F(RecordTest, HoldsAllKeys) {
  CElasticRecord record;
  // A new record already holds a field for each of these keys before any AddField call, while its
  // column order stays empty.
  for (const char* key : {"ID", "NUMBER", "DISRUPT_NUM", "INDEX", "POINT", "LADDER"}) {
    EXPECT_TRUE(record.HasKey(key)) << key;
    EXPECT_NE(nullptr, record.GetField(key));
  }
  EXPECT_FALSE(record.HasKey("COLOR"));
  EXPECT_EQ(nullptr, record.GetField("COLOR"));
  EXPECT_TRUE(record.GetColumnOrder().empty());
  // An unknown key returns 0, logs one message and adds no column.
  EXPECT_EQ(0, record.AddField("COLOR", "C"));
  EXPECT_EQ("型 COLOR は扱うことができません。\n", g_log);
  EXPECT_TRUE(record.GetColumnOrder().empty());
}

TEST_F(RecordTest, SetDataResults) {
  CElasticRecord empty;
  EXPECT_EQ(0, empty.SetData("1,2"));  // no columns: nothing to parse
  EXPECT_EQ(0, empty.SetData(nullptr));
  CElasticRecord record;
  record.AddField("ID", "ID");
  record.AddField("NUMBER", "N");
  EXPECT_EQ(1, record.SetData("1,2"));
  // Surplus values make SetData return 0, while fewer values than columns still return 1. "4"
  // changes only ID, so NUMBER keeps its 2.
  EXPECT_EQ(0, record.SetData("1,2,3"));
  EXPECT_EQ(1, record.SetData("4"));
  EXPECT_EQ(4, record.GetInt("ID"));
  EXPECT_EQ(2, record.GetInt("NUMBER"));
}

TEST_F(RecordTest, CopiesAreDeepAndSelfAssignmentKeepsTheRecord) {
  CElasticRecord record;
  // Copy construction and assignment both duplicate the values, the column order and the label
  // bindings.
  Fill(record, "5, 2, 10, 20, Title");
  CElasticRecord copy(record);
  CElasticRecord assigned;
  assigned = record;
  for (CElasticRecord* r : {&copy, &assigned}) {
    EXPECT_EQ(5, r->GetInt("ID"));
    EXPECT_EQ((std::vector<int>{10, 20}), r->GetIntArray("DISRUPT_NUM"));
    EXPECT_EQ("Title", r->GetStringByLabel("NAME"));
    EXPECT_EQ(record.GetColumnOrder(), r->GetColumnOrder());
    // The labels point at the copy's own fields.
    EXPECT_EQ(r->GetField("TITLE"), r->GetFieldByLabel("NAME"));
    EXPECT_NE(record.GetField("TITLE"), r->GetFieldByLabel("NAME"));
  }
  // Changing the source after copying leaves both copies with their old values.
  record.SetData("6, 0, Other");
  EXPECT_EQ(5, copy.GetInt("ID"));
  EXPECT_EQ("Title", assigned.GetString("TITLE"));

  CElasticRecord& same = record;
  // Assigning the record to itself through a reference keeps its values and all four columns.
  record = same;
  EXPECT_EQ(6, record.GetInt("ID"));
  EXPECT_EQ("Other", record.GetString("TITLE"));
  EXPECT_EQ(4u, record.GetColumnOrder().size());
}

TEST_F(RecordTest, ClearAndAddType) {
  CElasticRecord record;
  Fill(record, "1,0,T");
  // AddType replaces the TITLE field with a new one and returns 1.
  EXPECT_EQ(1, record.AddType("TITLE", new CTitleField()));
  record.SetData("2,0,New");  // the label follows the replacing field
  EXPECT_EQ("New", record.GetString("TITLE"));
  // Clear removes every key, including built-in ones such as ID, as well as the column order and
  // the label bindings.
  record.Clear();
  EXPECT_FALSE(record.HasKey("ID"));
  EXPECT_TRUE(record.GetColumnOrder().empty());
  EXPECT_EQ(nullptr, record.GetFieldByLabel("NAME"));
}

TEST_F(RecordTest, UnknownKeysAreReported) {
#ifdef NDEBUG
  CElasticRecord record;
  EXPECT_EQ(0, record.GetInt("COLOR"));
  EXPECT_EQ("COLOR は見つかりません。", g_log);
  g_log.clear();
  EXPECT_EQ("", record.GetString("COLOR"));
  EXPECT_TRUE(record.GetIntArray("COLOR").empty());
  EXPECT_TRUE(record.GetStringArray("COLOR").empty());
  EXPECT_EQ(0.0f, record.GetFloat("COLOR"));
  EXPECT_EQ(0, record.GetIntByLabel("NONE"));
  EXPECT_NE(std::string::npos, g_log.find("NONE は見つかりません。\n"));
#else
  EXPECT_DEATH(CElasticRecord().GetInt("COLOR"), "");
#endif
}

TEST_F(RecordTest, ByLabelAccess) {
  CElasticRecord record;
  Fill(record, "5, 2, 10, 20, Title");
  EXPECT_EQ(5, record.GetIntByLabel("ID"));
  EXPECT_EQ("Title", record.GetStringByLabel("NAME"));
  // GetFloat of an int field reads 0.0, not the converted integer.
  EXPECT_EQ(0.0f, record.GetFloatByLabel("ID"));
  // label + "_NUM" wins for arrays and counts.
  EXPECT_EQ((std::vector<int>{10, 20}), record.GetIntArrayByLabel("DISRUPT"));
  EXPECT_EQ((std::vector<int>{10, 20}), record.GetIntArrayByLabel("DISRUPT_NUM"));
  // GetCount returns the array size, 2, when label + "_NUM" exists, and 1 for a plain field. Array
  // getters on a scalar field return empty arrays.
  EXPECT_EQ(2, record.GetCount("DISRUPT"));
  EXPECT_EQ(1, record.GetCount("NAME"));
  EXPECT_TRUE(record.GetStringArrayByLabel("NAME").empty());
  EXPECT_TRUE(record.GetFloatArrayByLabel("NAME").empty());
}

TEST_F(RecordTest, FormattingIsBounded) {
  CElasticRecord record;
  Fill(record, "12345, 0, A long title");
  char buffer[8];
  // "ID=12345" has 8 characters, but the 8-byte buffer keeps 7 plus the terminator, and the return
  // value is the 7 actually kept.
  EXPECT_EQ(7, record.FormatInt(buffer, sizeof(buffer), "ID=%05d", "ID"));
  EXPECT_STREQ("ID=1234", buffer);
  EXPECT_EQ(7, record.FormatString(buffer, sizeof(buffer), "%s", "TITLE"));
  EXPECT_STREQ("A long ", buffer);
  // ID reads as 0 through the float getter, so the result is "0.00". A null buffer returns -1.
  EXPECT_EQ(4, record.FormatFloat(buffer, sizeof(buffer), "%.2f", "ID"));
  EXPECT_STREQ("0.00", buffer);
  EXPECT_EQ(-1, record.FormatInt(nullptr, 0, "%d", "ID"));
}

TEST_F(RecordTest, SettersWarnAndKeepInfiniteValues) {
  CElasticRecord record;
  record.AddField("ID", "ID");
  record.AddField("TIME", "T");
  record.AddField("TITLE", "NAME");
  record.SetData("7, -1, Name");
  // TIME holds -1, which counts as infinite: the set is refused and the value stays -1. The
  // warning gives the overload number (0 here) and the record ID padded to four digits.
  record.SetValueByType("TIME", 30);
  EXPECT_EQ(-1, record.GetInt("TIME"));
  EXPECT_EQ(
      "warning 0 : ID = 0007 execute SetValueByType(TIME, 30)\n"
      "but TIME is infinite\n",
      g_log);
  g_log.clear();
  // The by-label form logs its own number, 3, and the refusal names the label T.
  record.SetValue("T", 30);
  EXPECT_EQ("warning 3 : ID = 0007 execute SetValue(T, 30)\nbut T is infinite\n", g_log);
  g_log.clear();
  // Successful sets warn too. Each by-label call logs its own line and then the line of the
  // by-type call it leads to, with the key in place of the label.
  record.SetValueByType("POWER", 4);
  EXPECT_EQ(4, record.GetInt("POWER"));
  record.SetValueByType("POWER", 2.5f);
  EXPECT_EQ(2.5f, record.GetFloat("POWER"));
  record.SetValue("NAME", std::string("Other"));
  EXPECT_EQ("Other", record.GetString("TITLE"));
  record.SetValue("NAME", std::vector<std::string>{"a", "b"});
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), record.GetStringArray("TITLE"));
  record.SetValue("T", 1.5f);
  EXPECT_EQ(1.5f, record.GetFloat("TIME"));
  // Numbers per overload, by type: 0 int, 1 float, 2 string, 8 string array. By label: 3 int, 4
  // float, 5 string, 7 string array.
  EXPECT_EQ(
      "warning 0 : ID = 0007 execute SetValueByType(POWER, 4)\n"
      "warning 1 : ID = 0007 execute SetValueByType(POWER, 2.500000)\n"
      "warning 5 : ID = 0007 execute SetValue(NAME, Other)\n"
      "warning 2 : ID = 0007 execute SetValueByType(TITLE, Other)\n"
      "warning 7 : ID = 0007 execute SetValue(NAME)\n"
      "warning 8 : ID = 0007 execute SetValueByType(TITLE)\n"
      "warning 4 : ID = 0007 execute SetValue(T, 1.500000)\n"
      "warning 1 : ID = 0007 execute SetValueByType(TIME, 1.500000)\n",
      g_log);
}

TEST_F(RecordTest, LetAndCmpByLabel) {
  CElasticRecord a;
  Fill(a, "1, 0, Alpha");
  CElasticRecord b;
  Fill(b, "2, 0, Beta");
  // Cmp accepts a key or a label and compares against another record's field or a text value. Each
  // relation here holds, so each call returns 1.
  EXPECT_EQ(1, a.Cmp("ID", "<", b));
  EXPECT_EQ(1, a.Cmp("NAME", "<", b));
  EXPECT_EQ(1, a.Cmp("ID", "==", "1"));
  // Let copies the field named by the label from b, or parses a text value into it.
  a.Let("NAME", b);
  EXPECT_EQ("Beta", a.GetString("TITLE"));
  a.Let("ID", "9");
  EXPECT_EQ(9, a.GetInt("ID"));
  EXPECT_EQ("", g_log);

  // Unknown labels make Cmp return 0, and each of the four calls logs a message naming its
  // overload, string or type.
  a.Let("NONE", "1");
  a.Let("NONE", b);
  EXPECT_EQ(0, a.Cmp("NONE", "==", "1"));
  EXPECT_EQ(0, a.Cmp("NONE", "==", b));
  EXPECT_EQ(
      "CElasticRecord::Let(string) : NONE に代入できません\n"
      "CElasticRecord::Let(type) : NONE に代入できません\n"
      "CElasticRecord::Cmp(string) : NONE を比較できません\n"
      "CElasticRecord::Cmp(type) : NONE を比較できません\n",
      g_log);
}

TEST_F(RecordTest, DumpShowsTwentyFourKeys) {
  CElasticRecord record;
  Fill(record, "3, 1, 4, T");
  // Dump writes one line per listed key, 24 in all, with an array shown as its count and then its
  // elements: count 1 and element 4 print as "1,4". LADDER and POINT are held by the record but
  // not listed.
  record.Dump();
  size_t lines = 0;
  for (char c : g_log) lines += c == '\n';
  EXPECT_EQ(24u, lines);
  EXPECT_NE(std::string::npos, g_log.find("name : ID  value : 3\n"));
  EXPECT_NE(std::string::npos, g_log.find("name : DISRUPT_NUM  value : 1,4\n"));
  EXPECT_EQ(std::string::npos, g_log.find("LADDER"));
  EXPECT_EQ(std::string::npos, g_log.find("POINT"));
}

TEST_F(RecordTest, LoadReadsOneRecordFromAnOpenedFile) {
  WriteData("one.txt", "junk\r\nSTARTRECORD\r\nID ID\r\nbad\r\nNUMBER N\r\nENDRECORD\r\n"
                       "oops\r\nDATA 4, 8\r\nDATA 5, 9\r\n");
  CPackFileHolder file;
  ASSERT_EQ(1, pack_fopen(&file, ".\\Data\\one.txt"));
  CElasticRecord record;
  EXPECT_EQ(1, record.Load(&file));
  EXPECT_EQ(4, record.GetInt("ID"));
  EXPECT_EQ(8, record.GetInt("NUMBER"));
  EXPECT_EQ(
      "CElasticRecord::Load() : ファイル形式が不正です\n"
      "CElasticRecord::Load() : データ形式が不正です\n",
      g_log);
  EXPECT_EQ(0, record.Load(&file));  // no second header
  pack_fclose(&file);
  EXPECT_EQ(0, record.Load(nullptr));
}

TEST_F(RecordTest, SaveWritesARecordFileThatReadsBack) {
  // With the log switch on, Save writes plain text that the loader reads directly. With it off,
  // the output is first converted through CTextScrambler into saved_plain.txt and that file is
  // read instead.
  for (BOOL plain : {TRUE, FALSE}) {
    SCOPED_TRACE(plain);
    SetLogSwitch(plain);
    CElasticRecord record;
    record.AddField("ID", "ID");
    record.AddField("DISRUPT_NUM", "DISRUPT_NUM");
    record.AddField("DISRUPT", "DISRUPT");
    record.AddField("SIZE", "SIZE");
    record.AddField("WAVE", "SOUND");
    record.SetData("12, 2, 10, 20, 5, .\\sound\\hit.wav");
    ::mkdir("Data", 0755);
    FILE* f = std::fopen("Data/saved.txt", plain ? "wb" : "w+b");
    ASSERT_NE(nullptr, f);
    // Only the listed keys are written. DISRUPT is listed rather than DISRUPT_NUM, yet the reread
    // record has the count array in DISRUPT_NUM, and the WAVE path with its backslashes reads back
    // through the SOUND label.
    EXPECT_EQ(1, record.Save(f, {"ID", "DISRUPT", "SIZE", "WAVE"}));
    std::fclose(f);
    if (!plain) {
      EXPECT_EQ(0, CTextScrambler().ConvertFile("Data/saved_plain.txt", "Data/saved.txt", 0));
    }
    RecordMap loaded;
    ASSERT_EQ(1, CCharTemplateSet::Load(plain ? ".\\Data\\saved.txt" : ".\\Data\\saved_plain.txt",
                                        loaded));
    ASSERT_EQ(1u, loaded.count(12));
    CElasticRecord* back = loaded[12];
    EXPECT_EQ((std::vector<int>{10, 20}), back->GetIntArray("DISRUPT_NUM"));
    EXPECT_EQ(5, back->GetInt("SIZE"));
    EXPECT_EQ(".\\sound\\hit.wav", back->GetStringByLabel("SOUND"));
    DeleteRecords(loaded);
  }
  EXPECT_EQ("", g_log);
  // A null FILE makes Save return 0.
  EXPECT_EQ(0, CElasticRecord().Save(nullptr, {"ID"}));
}

// ---------------------------------------------------------------------------------------------
// Record templates
// ---------------------------------------------------------------------------------------------
TEST_F(RecordFileTest, TemplateSetLoadsTheFourFiles) {
  WriteData("block.txt", "STARTRECORD\r\nID ID\r\nKIND K\r\nENDRECORD\r\nDATA 1,2\r\n");
  WriteData("ball.txt", "STARTRECORD\r\nID ID\r\nSIZE S\r\nENDRECORD\r\nDATA 3,4\r\nDATA 5,6\r\n");
  WriteData("stage.txt",
            "STARTRECORD\r\nID ID\r\nLOCATE_FILE L\r\nENDRECORD\r\nDATA 1,.\\Stage\\1.txt\r\n");
  std::remove("Data/item.txt");
  CCharTemplateSet* set = CCharTemplateSet::GetInstance();
  EXPECT_EQ(set, CCharTemplateSet::GetInstance());
  // LoadAll returns 1 even though item.txt is missing: the failure is only logged, and the other
  // files still load.
  EXPECT_EQ(1, set->LoadAll());
  ASSERT_NE(nullptr, set->GetBlockTemplate(1));
  EXPECT_EQ(2, set->GetBlockTemplate(1)->GetInt("KIND"));
  EXPECT_EQ(6, set->GetBallTemplate(5)->GetInt("SIZE"));
  EXPECT_EQ(".\\Stage\\1.txt", set->GetStageTemplate(1)->GetString("LOCATE_FILE"));
  EXPECT_EQ(nullptr, set->GetItemTemplate(1));  // no item file: reported, the others load
  EXPECT_EQ(".\\Data\\item.txt の読み込みに失敗しました\n", g_log);
  g_log.clear();
  EXPECT_EQ(nullptr, set->GetBallTemplate(4));
  EXPECT_EQ(nullptr, set->GetBallTemplate(4));  // the lookup adds nothing
  // No enemy file is written, so enemy lookups find nothing.
  EXPECT_EQ(nullptr, set->GetEnemyTemplate(1));
  EXPECT_EQ(nullptr, set->GetEnemyTemplate(3));

  // A second LoadAll reads the files again.
  WriteData("ball.txt", "STARTRECORD\r\nID ID\r\nENDRECORD\r\nDATA 7\r\n");
  EXPECT_EQ(1, set->LoadAll());
  // The reread replaces the ball templates: ID 5 from the old file is gone, and ID 7 is present.
  EXPECT_EQ(nullptr, set->GetBallTemplate(5));
  EXPECT_NE(nullptr, set->GetBallTemplate(7));
  // Clear empties the templates but keeps the instance.
  set->Clear();
  EXPECT_EQ(nullptr, set->GetBlockTemplate(1));

  CCharTemplateSet::DestroyInstance();
  CCharTemplateSet::DestroyInstance();  // without an instance: nothing happens
  // After DestroyInstance, GetInstance builds a new, empty set.
  CCharTemplateSet* fresh = CCharTemplateSet::GetInstance();
  EXPECT_EQ(nullptr, fresh->GetBlockTemplate(1));
  // GetFileName maps a kind constant to its path and returns nullptr for the kind 4.
  EXPECT_STREQ(".\\Data\\item.txt", CCharTemplateSet::GetFileName(CCharTemplateSet::KIND_ITEM));
  EXPECT_EQ(nullptr, CCharTemplateSet::GetFileName(4));
  EXPECT_EQ(".\\Data\\item.txt の読み込みに失敗しました\n", g_log);  // the second LoadAll
  for (const char* name : {"Data/block.txt", "Data/ball.txt", "Data/stage.txt"}) std::remove(name);
}

TEST_F(RecordFileTest, SampleFilesOfTheTree) {
  // The sample data is found in the source tree through the VZ_TEST_SOURCE_DIR environment
  // variable. If it is unset, the test fails rather than being skipped.
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  ASSERT_NE(nullptr, root);
  std::ifstream in(std::string(root) + "/tests/core/data/ball.txt", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream s;
  s << in.rdbuf();
  // The sample's bytes are copied into the test file, so they go through the same loader path as
  // the other tests.
  ASSERT_EQ(1, Load(s.str()));
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ(48, Record(1)->GetInt("SIZE"));
  EXPECT_EQ((std::vector<int>{2, 2}), Record(1)->GetIntArray("DISRUPT_NUM"));
  EXPECT_EQ(0, Record(4)->GetInt("DISRUPT_NUM"));
  EXPECT_EQ(".\\sound\\BallBurst.wav", Record(4)->GetString("WAVE"));
  EXPECT_EQ("", g_log);
}

}  // namespace
