// Record fields: the token cutter, the number of a text, the four field patterns and the
// per-key field classes.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Compare.h"
#include "core/fields/elasticrecord.h"
#include "core/fields/elasticrecordhelper.h"
#include "platform_testing.h"

namespace {

std::string g_log;
void CaptureLog(const char* text) { g_log += text; }

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    SetDebugSinkForTesting(CaptureLog);
  }
  // The CCompare instance is destroyed so that none carries over into the next test.
  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    CCompare::DestroyInstance();
  }
};

// CutDataToken returns the text up to the next comma, trimmed of spaces, tabs and line ends, and
// moves the cursor past that comma. After the last token it sets the cursor to null, which ends
// the loop. An empty token comes back as "noData", so "," gives two tokens.
TEST_F(FieldTest, CutDataTokenTable) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"1,2,3", {"1", "2", "3"}},
      {"  a b \t,\r\n", {"a b", "noData"}},        // trimmed; the empty value after the comma
      {"", {"noData"}},
      {",", {"noData", "noData"}},
      {"\x81\x40x\x81\x40", {"\x81\x40x\x81\x40"}},  // full-width spaces stay
      {"last\r\n", {"last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    std::vector<std::string> tokens;
    while (cursor != nullptr) tokens.push_back(CutDataToken(&cursor));
    EXPECT_EQ(c.tokens, tokens);
  }
  const char* none = nullptr;
  // A null cursor gives "noData" and stays null.
  EXPECT_EQ("noData", CutDataToken(&none));
  EXPECT_EQ(nullptr, none);
}

// Leading white space and one sign are taken, digits are read up to the first other character, and
// overflow saturates at INT_MAX or INT_MIN. Text with no digits, "noData" included, gives 0.
TEST_F(FieldTest, NumberOfATextTable) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"15", 15},     {"12abc", 12},  {"abc", 0},           {" -1 ", -1},
      {"", 0},        {"noData", 0},  {"+7", 7},             {"\t 42", 42},
      {"2147483647", INT_MAX},        {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},       {"-99999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, RecordTextToInt(c.text));
  }
}

// Each key in g_szRecordKeys yields a field named by that key with zero and empty values.
// "ENDRECORD" and null yield none. The caller owns the returned field, hence unique_ptr.
TEST_F(FieldTest, FieldsStartAtZero) {
  for (const char* key : g_szRecordKeys) {
    SCOPED_TRACE(key);
    std::unique_ptr<CElasticField> field(CreateRecordField(key));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(key, field->GetName());
    EXPECT_EQ(0, field->GetInt());
    EXPECT_EQ(0.0f, field->GetFloat());
    EXPECT_EQ("", field->GetString());
    EXPECT_TRUE(field->GetIntArray().empty());
    EXPECT_TRUE(field->GetStringArray().empty());
  }
  EXPECT_EQ(nullptr, CreateRecordField("ENDRECORD"));
  EXPECT_EQ(nullptr, CreateRecordField(nullptr));
}

// " 12abc " gives 12, column 3 becomes 4, and the cursor moves past the comma. Parse returns true
// because text remains. The second parse reads " rest", which has no digits, so it stores 0, nulls
// the cursor and returns false.
TEST_F(FieldTest, IntegerPattern) {
  CPowerField field;
  const char* cursor = " 12abc , rest";
  int column = 3;
  EXPECT_TRUE(field.Parse(&column, &cursor));
  EXPECT_EQ(4, column);
  EXPECT_EQ(12, field.GetInt());
  EXPECT_STREQ(" rest", cursor);
  EXPECT_FALSE(field.Parse(nullptr, &cursor));  // a null column is allowed
  EXPECT_EQ(0, field.GetInt());
  EXPECT_EQ(nullptr, cursor);
  EXPECT_EQ("0", field.ToString());
  EXPECT_EQ(1, field.GetCount());
}

// Once a CTimeField holds -1, SetInt, Let and LetFrom leave it unchanged, while Parse always
// stores. After Parse stores 8, Let and LetFrom work again. The float side keeps -1.0 in the same
// way.
TEST_F(FieldTest, InfiniteIntegerStaysForSettersOnly) {
  CTimeField field;
  const char* cursor = " -1 ";
  field.Parse(nullptr, &cursor);
  EXPECT_EQ(-1, field.GetInt());
  field.SetInt(5);
  field.Let("6");
  CTimeField other;
  other.SetInt(7);
  field.LetFrom(&other);
  EXPECT_EQ(-1, field.GetInt());
  cursor = "8";
  field.Parse(nullptr, &cursor);  // a data line always stores its value
  EXPECT_EQ(8, field.GetInt());
  field.Let("9");
  EXPECT_EQ(9, field.GetInt());
  field.LetFrom(&other);
  EXPECT_EQ(7, field.GetInt());
  field.SetFloat(-1.0f);
  field.SetFloat(2.0f);
  EXPECT_EQ(-1.0f, field.GetFloat());
}

// Parse trims the token to "Stage 1". The next parse finds nothing left, stores "noData" and
// returns false. Let, SetString and LetFrom from a CBgmField all replace the text.
TEST_F(FieldTest, StringPattern) {
  CTitleField field;
  const char* cursor = "\t Stage 1 ,";
  EXPECT_TRUE(field.Parse(nullptr, &cursor));
  EXPECT_EQ("Stage 1", field.GetString());
  EXPECT_EQ("Stage 1", field.ToString());
  EXPECT_FALSE(field.Parse(nullptr, &cursor));
  EXPECT_EQ("noData", field.GetString());
  field.Let("abc");
  EXPECT_EQ("abc", field.GetString());
  field.SetString("def");
  EXPECT_EQ("def", field.GetString());
  CBgmField other;
  other.Let("xyz");
  field.LetFrom(&other);
  EXPECT_EQ("xyz", field.GetString());
}

// In release builds SetString("") keeps the old text and logs one line. Otherwise the call must
// end the process, which EXPECT_DEATH checks.
TEST_F(FieldTest, EmptyStringIsRefused) {
#ifdef NDEBUG
  CBgmField field;
  field.SetString("music.wav");
  field.SetString("");
  EXPECT_EQ("music.wav", field.GetString());
  EXPECT_EQ("レコードの文字列型データに空文字列を代入しました。\n", g_log);
#else
  EXPECT_DEATH(CBgmField().SetString(""), "");
#endif
}

// The first token is the count n, followed by n integers. Parse returns whether text remains after
// them, and column always advances by 2. A list that is short, or a negative count, logs the count
// and keeps what was found. GetInt and GetCount give the number of elements, and ToString writes
// the count then the elements, joined by commas.
TEST_F(FieldTest, CountIntArrayPattern) {
  struct Case {
    const char* text;
    std::vector<int> elements;
    bool more;
    const char* log;
  };
  const Case cases[] = {
      {"2, 10, 20", {10, 20}, false, ""},
      {"2,10,20,5", {10, 20}, true, ""},
      {"0,5", {}, true, ""},
      {"3,10,20", {10, 20}, false, "要素が足りません。数 : 3\n"},
      {"-1,4,5", {4, 5}, false, "要素が足りません。数 : -1\n"},  // a negative count takes the rest
      {"", {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_log.clear();
    CDisruptNumField field;
    const char* cursor = c.text;
    int column = 0;
    EXPECT_EQ(c.more, field.Parse(&column, &cursor));
    EXPECT_EQ(2, column);
    EXPECT_EQ(c.elements, field.GetIntArray());
    EXPECT_EQ(static_cast<int>(c.elements.size()), field.GetInt());
    EXPECT_EQ(static_cast<int>(c.elements.size()), field.GetCount());
    EXPECT_EQ(c.log, g_log);
  }
  CEnemyNumField field;
  const char* cursor = "2,3,4";
  field.Parse(nullptr, &cursor);
  EXPECT_EQ("2,3,4", field.ToString());
  cursor = "0";
  field.Parse(nullptr, &cursor);
  EXPECT_EQ("0", field.ToString());
}

// The count of 3 is followed by three strings: the empty one becomes "noData" and "\r\n" is
// trimmed. Nothing follows, so Parse returns false. ToString joins the count and the strings with
// commas, and LetFrom copies the whole array.
TEST_F(FieldTest, CountStringArrayPattern) {
  CIndexNumField field;
  const char* cursor = "3, a.bmp ,, c.bmp\r\n";
  int column = 0;
  EXPECT_FALSE(field.Parse(&column, &cursor));
  EXPECT_EQ(2, column);
  const std::vector<std::string> expected = {"a.bmp", "noData", "c.bmp"};
  EXPECT_EQ(expected, field.GetStringArray());
  EXPECT_EQ(3, field.GetInt());
  EXPECT_EQ("3,a.bmp,noData,c.bmp", field.ToString());
  CIndexNumField copy;
  copy.LetFrom(&field);
  EXPECT_EQ(expected, copy.GetStringArray());
}

// Clone must return a new object of the same dynamic class carrying the name, the string array and
// the float. The loop checks the class for every record key.
TEST_F(FieldTest, CloneKeepsClassAndValues) {
  CIndexNumField field;
  const char* cursor = "1,x";
  field.Parse(nullptr, &cursor);
  field.SetFloat(2.5f);
  std::unique_ptr<CElasticField> clone(field.Clone());
  const CElasticField& cloned = *clone;
  EXPECT_EQ(typeid(CIndexNumField), typeid(cloned));
  EXPECT_EQ("INDEX_NUM", clone->GetName());
  EXPECT_EQ(field.GetStringArray(), clone->GetStringArray());
  EXPECT_EQ(2.5f, clone->GetFloat());
  for (const char* key : g_szRecordKeys) {
    std::unique_ptr<CElasticField> made(CreateRecordField(key));
    std::unique_ptr<CElasticField> copy(made->Clone());
    const CElasticField& original = *made;
    const CElasticField& duplicate = *copy;
    EXPECT_EQ(typeid(original), typeid(duplicate)) << key;
  }
}

// Integer fields compare numerically, so 5 < 7 and 5 == "5". With "5x" the result must be 0, and a
// null text also gives 0. String fields compare by text, so "abc" < "abd". Array fields give 0 for
// every operator and operand.
TEST_F(FieldTest, CompareThroughTheComparatorTable) {
  CSizeField a;
  a.Let("5");
  CSizeField b;
  b.Let("7");
  EXPECT_EQ(1, a.Cmp("<", &b));
  EXPECT_EQ(1, a.Cmp("==", "5"));
  EXPECT_EQ(0, a.Cmp(">", "5x"));
  EXPECT_EQ(0, a.Cmp("<", nullptr));
  CWaveField s;
  s.Let("abc");
  CWaveField t;
  t.Let("abd");
  EXPECT_EQ(1, s.Cmp("<", &t));
  EXPECT_EQ(1, s.Cmp("!=", "abd"));
  CDisruptNumField array;  // arrays do not compare
  EXPECT_EQ(0, array.Cmp("==", &array));
  EXPECT_EQ(0, array.Cmp("==", "0"));
}

// Let on an array field leaves the count at 0, while SetStringArray still stores the strings.
TEST_F(FieldTest, BaseBehaviourOfArrayPatterns) {
  CEnemyNumField field;
  field.Let("3");  // arrays take no text
  EXPECT_EQ(0, field.GetInt());
  field.SetStringArray({"a", "b"});
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), field.GetStringArray());
}

}  // namespace
