// Comparators: the six operators on integers, floats and strings, unknown operators, the table's
// life.
#include <gtest/gtest.h>

#include <string>

#include "core/Compare.h"
#include "core/debug.h"
#include "platform_testing.h"

namespace {

// Everything the code under test sends to the debug sink during one test; SetUp clears it.
std::string g_log;
void CaptureLog(const char* text) { g_log += text; }

class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    SetDebugSinkForTesting(CaptureLog);
  }
  // Removes the sink and destroys the comparator table, so the next test starts with a fresh
  // instance.
  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    CCompare::DestroyInstance();
  }
};

struct OperatorCase {
  const char* op;
  int less, equal, greater;  // expected result for a<b, a==b, a>b
};

// Expected results per operator; for example ">=" gives 0 for a<b and 1 for both a==b and a>b.
const OperatorCase kOperators[] = {
    {">", 0, 0, 1}, {">=", 0, 1, 1}, {"<", 1, 0, 0}, {"<=", 1, 1, 0}, {"==", 0, 1, 0}, {"!=", 1, 0, 1},
};

TEST_F(CompareTest, EveryOperatorOnEveryKind) {
  CCompare* table = CCompare::GetInstance();
  for (const OperatorCase& c : kOperators) {
    SCOPED_TRACE(c.op);
    EXPECT_EQ(c.less, table->CompareInt(-5, c.op, 3));
    EXPECT_EQ(c.equal, table->CompareInt(3, c.op, 3));
    EXPECT_EQ(c.greater, table->CompareInt(4, c.op, 3));
    EXPECT_EQ(c.less, table->CompareFloat(0.25f, c.op, 0.5f));
    // Both sides are the same float literal, so the equality is exact.
    EXPECT_EQ(c.equal, table->CompareFloat(0.1f, c.op, 0.1f));
    EXPECT_EQ(c.greater, table->CompareFloat(1.5f, c.op, -0.5f));
    EXPECT_EQ(c.less, table->CompareString("abc", c.op, "abd"));
    EXPECT_EQ(c.equal, table->CompareString("abc", c.op, "abc"));
    // "b" is greater than "abc" because the first byte decides, not the length.
    EXPECT_EQ(c.greater, table->CompareString("b", c.op, "abc"));
  }
  EXPECT_EQ("", g_log);
}

TEST_F(CompareTest, ExtremeIntegersCompareWithoutOverflow) {
  CCompare* table = CCompare::GetInstance();
  // A comparison that subtracted these values would overflow; both calls must still give 1.
  EXPECT_EQ(1, table->CompareInt(INT32_MIN, "<", INT32_MAX));
  EXPECT_EQ(1, table->CompareInt(INT32_MAX, ">", INT32_MIN));
}

TEST_F(CompareTest, StringsCompareByteWise) {
  CCompare* table = CCompare::GetInstance();
  EXPECT_EQ(1, table->CompareString("", "<", "a"));
  EXPECT_EQ(0, table->CompareString("", "<", ""));
  // Bytes above 0x7F count as unsigned: a Shift-JIS lead byte is greater than any ASCII letter.
  EXPECT_EQ(1, table->CompareString("\x82\xa0", ">", "z"));
}

TEST_F(CompareTest, UnknownOperatorGivesZeroAndWarns) {
  CCompare* table = CCompare::GetInstance();
  EXPECT_EQ(1, table->CompareInt(3, "<=", 3));
  // "=<" is not a known operator, so the result is 0 and one warning line naming the operator and
  // both operands is logged.
  EXPECT_EQ(0, table->CompareInt(3, "=<", 3));
  EXPECT_EQ("!!! WARNNING !!! : 関係演算子 =< は扱うことができません : 3 =< 3\n", g_log);

  g_log.clear();
  // The operator must match exactly, so a leading space makes " <" unknown; floats appear in the
  // warning with six decimals.
  EXPECT_EQ(0, table->CompareFloat(1.5f, " <", 2.0f));
  EXPECT_EQ("!!! WARNNING !!! : 関係演算子  < は扱うことができません : 1.500000  < 2.000000\n", g_log);

  g_log.clear();
  EXPECT_EQ(0, table->CompareString("a", "=", "a"));
  EXPECT_EQ("!!! WARNNING !!! : 関係演算子 = は扱うことができません : a = a\n", g_log);
}

TEST_F(CompareTest, InstanceLife) {
  CCompare::DestroyInstance();  // never created: nothing happens
  CCompare::DestroyInstance();
  CCompare* first = CCompare::GetInstance();
  // GetInstance returns the same pointer until DestroyInstance; after that a new, working table is
  // made.
  EXPECT_EQ(first, CCompare::GetInstance());
  CCompare::DestroyInstance();
  CCompare* second = CCompare::GetInstance();
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(1, second->CompareInt(1, "==", 1));
}

TEST_F(CompareTest, ComparatorsAreDeletedThroughTheirBase) {
  // Deleting through the base must run the derived destructor (checked by the sanitizer build).
  CComparator* comparator = new CNotEqualComparator();
  EXPECT_TRUE(comparator->Compare(std::string("a"), std::string("b")));
  delete comparator;
}

}  // namespace
