// Game code includes win32.h first and standard headers afterwards: those must still compile,
// and their own random helpers must keep working with the renamed rand.
#include "win32.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(RandHeadersTest, StandardHeadersAfterWin32Compile) {
  std::vector<int> values = {1, 2, 3, 4, 5};
  std::mt19937 engine(7);
  std::shuffle(values.begin(), values.end(), engine);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5}));
  ::srand(1);
  EXPECT_EQ(::rand(), 41);
  EXPECT_EQ(RAND_MAX, 32767);
  // The value range callers build from RAND_MAX stays the 15-bit one.
  const float unit = static_cast<float>(rand()) / RAND_MAX;
  EXPECT_LE(unit, 1.0f);
}

}  // namespace
