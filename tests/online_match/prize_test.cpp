#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "online/match/online_match_rules.h"

namespace quarzel::online {
namespace {

constexpr int kMax = std::numeric_limits<std::int32_t>::max();

// The winner takes both seats' fees; whatever a room's fee property holds, the coins stay
// inside the stored 32-bit range.
TEST(WinnerPrize, BothFeesKeptInsideTheStoredRange) {
  struct Case {
    std::int64_t fee;
    int prize;
  };
  const Case cases[] = {{10, 20}, {0, 0}, {1000, 2000}, {1'500'000'000, kMax}};
  for (const Case& c : cases)
    EXPECT_EQ(WinnerPrize(c.fee), c.prize) << c.fee;
  EXPECT_EQ(SaturatedCoins(static_cast<std::int64_t>(kMax - 5) + WinnerPrize(10)), kMax);
  EXPECT_EQ(SaturatedCoins(990 + WinnerPrize(10)), 1010);
}

}  // namespace
}  // namespace quarzel::online
