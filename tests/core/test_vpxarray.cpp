/*
 * Tests CVPXArray, a 256-slot container whose occupancy is kept in a bitmap, and
 * CVPXArrayIterator, which visits occupied slots in ascending order. Add stores a value in the
 * lowest free slot and returns that index, or -1 when the array is full. Delete frees a slot, and
 * Get returns the constructor's null value for free or out-of-range slots. Debug output is
 * redirected into g_debugText so tests can check that only a refused Add writes a message.
 */
#include "core/vpxarray.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform_testing.h"

namespace {

std::string g_debugText;
void CaptureDebug(const char* text) { g_debugText += text; }

const int kNull = -1;  // a null value other than 0 shows that the array uses the given one

class VPXArrayTest : public ::testing::Test {
 protected:
  // A fresh sink and empty text per test keep messages from one test out of the next.
  void SetUp() override {
    g_debugText.clear();
    SetDebugSinkForTesting(&CaptureDebug);
  }
  void TearDown() override { SetDebugSinkForTesting(nullptr); }

  // Adds values 100, 101, ... and returns the slots they got.
  static std::vector<int> AddMany(CVPXArray<int>& array, int n, int firstValue = 100) {
    std::vector<int> slots;
    // In an empty array the returned slots are 0..n-1, which lets tests compare against Range.
    for (int i = 0; i < n; ++i) slots.push_back(array.Add(firstValue + i));
    return slots;
  }

  // The slots a walk visits.
  static std::vector<int> Walk(CVPXArray<int>& array) {
    std::vector<int> items;
    // The walk collects the values CurrentItem returns, not slot indexes.
    CVPXArrayIterator<int> it(&array);
    for (it.First(); !it.IsDone(); it.Next()) items.push_back(it.CurrentItem());
    return items;
  }
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST_F(VPXArrayTest, StartsEmpty) {
  CVPXArray<int> array(kNull);
  EXPECT_EQ(0, array.GetCount());
  EXPECT_EQ(256, array.GetCapacity());
  EXPECT_EQ(kNull, array.GetNullValue());
  // Unused slots at either end and in between all read as the null value.
  for (int i : {0, 31, 32, 255}) EXPECT_EQ(kNull, array.Get(i)) << i;
}

TEST_F(VPXArrayTest, FillsInOrderAndRefusesTheTwoHundredFiftySeventh) {
  CVPXArray<int> array(kNull);
  EXPECT_EQ(Range(0, 256), AddMany(array, 256));
  EXPECT_EQ(256, array.GetCount());
  EXPECT_EQ("", g_debugText);

  // The 257th Add returns -1 and writes the message once. The count and all 256 stored values stay
  // as they were.
  EXPECT_EQ(-1, array.Add(7));
  EXPECT_EQ("最大容量を超えて要素を加えることができません\n", g_debugText);
  EXPECT_EQ(256, array.GetCount());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(100 + i, array.Get(i)) << i;
}

TEST_F(VPXArrayTest, AddTakesTheLowestFreeSlot) {
  struct Case { int filled; std::vector<int> deleted; std::vector<int> nextSlots; };
  // Add picks the lowest free slot, so deleting 7, 2 and 4 from ten filled slots makes the next
  // Adds return 2, 4, 7 and then 10. A full array hands back its one freed slot and then -1.
  const Case cases[] = {
      {256, {5}, {5, -1}},            // a full array's freed slot comes back
      {10, {3}, {3, 10}},             // a hole first, then the end
      {10, {7, 2, 4}, {2, 4, 7, 10}},
      {40, {33, 0}, {0, 33, 40}},     // across the bitmap's first word
      {256, {255}, {255, -1}},
  };
  for (const Case& c : cases) {
    CVPXArray<int> array(kNull);
    AddMany(array, c.filled);
    for (int d : c.deleted) array.Delete(d);
    EXPECT_EQ(c.filled - static_cast<int>(c.deleted.size()), array.GetCount());
    std::vector<int> got;
    for (size_t i = 0; i < c.nextSlots.size(); ++i) got.push_back(array.Add(500));
    EXPECT_EQ(c.nextSlots, got) << "filled " << c.filled;
  }
}

TEST_F(VPXArrayTest, GetOutsideTheArrayYieldsTheNullValue) {
  CVPXArray<int> array(kNull);
  AddMany(array, 256);
  // Negative indexes and indexes of 256 or more, including INT_MIN and INT_MAX, read the null
  // value, while slot 255 still holds 355.
  for (int index : {256, 257, 1000, INT_MAX, -1, -256, INT_MIN})
    EXPECT_EQ(kNull, array.Get(index)) << index;
  EXPECT_EQ(100, array.Get(0));
  EXPECT_EQ(355, array.Get(255));
}

TEST_F(VPXArrayTest, CountFollowsAddsAndDeletesOfOccupiedSlots) {
  CVPXArray<int> array(kNull);
  AddMany(array, 20);
  for (int d : {0, 19, 7}) array.Delete(d);
  EXPECT_EQ(17, array.GetCount());
  EXPECT_EQ(kNull, array.Get(7));
}

// Deleting a freed slot again, a slot never filled (5, 200, 255) or an out-of-range index changes
// neither the count nor the contents and prints nothing. The next Adds then fill slot 2 and slot
// 5.
TEST_F(VPXArrayTest, DeleteOfAFreeOrInvalidSlotChangesNothing) {
  CVPXArray<int> array(kNull);
  AddMany(array, 5);
  array.Delete(2);
  for (int index : {2, 2, 5, 200, 255, 256, 1000, INT_MAX, -1, -33, INT_MIN}) array.Delete(index);
  EXPECT_EQ(4, array.GetCount());
  EXPECT_EQ((std::vector<int>{100, 101, 103, 104}), Walk(array));
  EXPECT_EQ(2, array.Add(9));
  EXPECT_EQ(5, array.Add(9));
  EXPECT_EQ("", g_debugText);
}

TEST_F(VPXArrayTest, ClearEmptiesTheArray) {
  CVPXArray<int> array(kNull);
  AddMany(array, 50);
  // Clear also frees every slot, so the next Add gets slot 0.
  array.Clear();
  EXPECT_EQ(0, array.GetCount());
  EXPECT_TRUE(Walk(array).empty());
  EXPECT_EQ(0, array.Add(1));
}

TEST_F(VPXArrayTest, WalkVisitsOccupiedSlotsInAscendingOrder) {
  CVPXArray<int> empty(kNull);
  EXPECT_TRUE(Walk(empty).empty());

  CVPXArray<int> array(kNull);
  AddMany(array, 8);  // 100..107 in slots 0..7
  // Only slots 2 and 7 stay occupied. A Next after the end keeps IsDone true.
  for (int d : {0, 1, 3, 4, 5, 6}) array.Delete(d);
  EXPECT_EQ((std::vector<int>{102, 107}), Walk(array));

  CVPXArrayIterator<int> it(&array);
  it.First();
  EXPECT_EQ(102, it.CurrentItem());
  it.Next();
  EXPECT_EQ(107, it.CurrentItem());
  it.Next();
  EXPECT_TRUE(it.IsDone());
  it.Next();  // stepping on after the end stays done
  EXPECT_TRUE(it.IsDone());

  CVPXArray<int> full(kNull);
  AddMany(full, 256);
  EXPECT_EQ(256u, Walk(full).size());
}

// The iterator checks occupancy as it goes. Slot 1, filled below the current slot 2, is skipped.
// Slot 4, deleted and refilled ahead, yields 904, and slot 6, past the old last slot, yields 906.
TEST_F(VPXArrayTest, WalkSeesChangesMadeDuringIt) {
  CVPXArray<int> array(kNull);
  AddMany(array, 6);  // slots 0..5
  array.Delete(1);
  std::vector<int> visited;
  CVPXArrayIterator<int> it(&array);
  for (it.First(); !it.IsDone(); it.Next()) {
    const int item = it.CurrentItem();
    visited.push_back(item);
    if (item == 102) {
      EXPECT_EQ(1, array.Add(900));   // below the current slot: not visited in this walk
      array.Delete(4);                // ahead: not visited
      EXPECT_EQ(4, array.Add(904));   // ahead again: visited
      EXPECT_EQ(6, array.Add(906));   // at the end: visited
    }
  }
  EXPECT_EQ((std::vector<int>{100, 102, 103, 904, 105, 906}), visited);
}

TEST_F(VPXArrayTest, PointerArrayWithNullZero) {
  int a = 1, b = 2;
  // For a pointer array, nullptr is the null value. After slot 0 is deleted, the walk starts at
  // slot 1.
  CVPXArray<int*> array(nullptr);
  EXPECT_EQ(0, array.Add(&a));
  EXPECT_EQ(1, array.Add(&b));
  array.Delete(0);
  EXPECT_EQ(nullptr, array.Get(0));
  CVPXArrayIterator<int*> it(&array);
  it.First();
  ASSERT_FALSE(it.IsDone());
  EXPECT_EQ(&b, it.CurrentItem());
}

TEST_F(VPXArrayTest, IteratorWithoutAnArray) {
  // With no array, First and Next leave the iterator done. CurrentItem returns the null of the
  // type and reports m_pArray in NDEBUG builds, and otherwise ends the process.
  CVPXArrayIterator<int*> it(nullptr);
  it.First();
  EXPECT_TRUE(it.IsDone());
  it.Next();
  EXPECT_TRUE(it.IsDone());
#ifdef NDEBUG
  EXPECT_EQ(nullptr, it.CurrentItem());
  EXPECT_NE(std::string::npos, g_debugText.find("m_pArray")) << g_debugText;
#else
  EXPECT_DEATH(it.CurrentItem(), "");
#endif
}

}  // namespace
