/*
 * Checks the list of computer names and the drawing of three of them for master seats. The list
 * test fixes its size, its repeats and the form of each name, while the draw test feeds in
 * scripted numbers to see which range is asked for and which entry each number selects.
 */
#include "engine/rules/computer_names.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace quarzel::rules {
namespace {

TEST(ComputerNames, TwoHundredAndNineteenEntriesTwoHundredDistinct) {
  const std::vector<std::string>& names = ComputerNames();
  ASSERT_EQ(names.size(), 219u);
  std::map<std::string, int> counts;
  for (const std::string& name : names) {
    ++counts[name];
    const auto space = name.find(' ');
    // Without a space the position is npos, and the arithmetic below would wrap round, so the test
    // stops here.
    ASSERT_NE(space, std::string::npos) << name;
    EXPECT_EQ(name.find(' ', space + 1), std::string::npos) << name;
    EXPECT_GT(space, 0u) << name;
    EXPECT_LT(space + 1, name.size()) << name;
  }
  EXPECT_EQ(counts.size(), 200u);
  int repeated = 0;
  for (const auto& [name, count] : counts) {
    EXPECT_LE(count, 3) << name;
    repeated += count > 1 ? 1 : 0;
  }
  // 219 entries less 200 distinct names leave 19 repeats. With at most two extra copies per name,
  // at least 10 names must repeat.
  EXPECT_GT(repeated, 0);
}

TEST(ComputerNames, SeatNamesAreThreeIndependentDraws) {
  std::vector<int> draws = {0, 218, 0};
  std::size_t next = 0;
  std::vector<std::pair<int, int>> ranges;
  // The draw records each requested range; the bounds are inclusive, so 218 is the last entry.
  const auto drawn = DrawMasterSeatNames([&](int low, int high) {
    ranges.emplace_back(low, high);
    return draws[next++];
  });
  EXPECT_EQ(drawn[0], ComputerNames()[0]);
  EXPECT_EQ(drawn[1], ComputerNames()[218]);
  EXPECT_EQ(drawn[2], ComputerNames()[0]);  // repeats allowed
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>(3, {0, 218})));
  // A number outside the list falls back to the first entry instead of indexing past the end.
  const auto broken = DrawMasterSeatNames([](int, int) { return 999; });
  EXPECT_EQ(broken[0], ComputerNames()[0]);
}

}  // namespace
}  // namespace quarzel::rules
