// Token buckets by key, kept apart from the connections that draw on them.
#include "server/core/keyed_rate_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quarzel::server {
namespace {

using namespace std::chrono_literals;

// Each test takes one clock reading and passes it, or an offset from it, to the calls, so refills
// depend on the arguments alone and nothing sleeps.
TEST(KeyedRateLimiterTest, EachKeyHasABucketOfItsOwn) {
  // Tokens per second, burst, and the most keys kept.
  KeyedRateLimiter limiter(1, 3, 100);
  const auto t0 = KeyedRateLimiter::Clock::now();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(limiter.Allow("ann", t0)) << i;
  EXPECT_FALSE(limiter.Allow("ann", t0)) << "the burst is spent";
  EXPECT_TRUE(limiter.Allow("bob", t0)) << "another key is not touched";
  EXPECT_EQ(limiter.Keys(), 2U);
}

TEST(KeyedRateLimiterTest, ABucketIsSharedByEveryoneDrawingOnItsKeyAndRefillsAtItsRate) {
  // Whoever asks for a key (one socket, then the next) draws on the one bucket.
  KeyedRateLimiter limiter(2, 2, 100);
  const std::string key = "198.51.100.7";
  const auto t0 = KeyedRateLimiter::Clock::now();
  ASSERT_TRUE(limiter.Allow(key, t0));
  ASSERT_TRUE(limiter.Allow(key, t0));
  EXPECT_FALSE(limiter.Allow(key, t0));
  EXPECT_DOUBLE_EQ(limiter.WaitSeconds(key, t0), 0.5);
  EXPECT_DOUBLE_EQ(limiter.WaitSeconds(key, t0), 0.5) << "asking takes nothing";
  EXPECT_EQ(limiter.WaitSeconds("203.0.113.1", t0), 0) << "an unknown key has its burst";
  // At 2 tokens a second, 400 ms brings 0.8 of a token, too little for a draw. The refusal must
  // keep that fraction: at 600 ms the bucket holds 1.2, and the draw leaves 0.2.
  EXPECT_FALSE(limiter.Allow(key, t0 + 400ms));
  EXPECT_TRUE(limiter.Allow(key, t0 + 600ms)) << "a token after half a second";
  EXPECT_FALSE(limiter.Allow(key, t0 + 600ms));
  // The 9.4 s since the last draw would add 18.8 tokens, but the bucket stops at its burst of 2.
  EXPECT_TRUE(limiter.Allow(key, t0 + 10s));
  EXPECT_TRUE(limiter.Allow(key, t0 + 10s));
  EXPECT_FALSE(limiter.Allow(key, t0 + 10s)) << "a long pause refills the burst, no more";
}

TEST(KeyedRateLimiterTest, PastItsBoundTheKeyUsedLongestAgoIsForgotten) {
  KeyedRateLimiter limiter(1, 1, 2);
  const auto t0 = KeyedRateLimiter::Clock::now();
  ASSERT_TRUE(limiter.Allow("a", t0));
  ASSERT_TRUE(limiter.Allow("b", t0));
  // A refused draw counts as use too; otherwise "a" would be the one dropped for "c" and come back
  // with a full bucket.
  EXPECT_FALSE(limiter.Allow("a", t0));  // now "b" is the one used longest ago
  ASSERT_TRUE(limiter.Allow("c", t0));   // a third key: "b" goes
  EXPECT_EQ(limiter.Keys(), 2U);
  EXPECT_FALSE(limiter.Allow("a", t0)) << "the key in use is still limited";
  // Coming back, "b" pushes out "c", since "a" was asked for after it.
  EXPECT_TRUE(limiter.Allow("b", t0)) << "the forgotten key starts again with its burst";
  EXPECT_EQ(limiter.Keys(), 2U);
}

TEST(KeyedRateLimiterTest, AnEmptyKeyIsNeverLimitedNorKept) {
  KeyedRateLimiter limiter(1, 1, 10);
  const auto t0 = KeyedRateLimiter::Clock::now();
  // With a burst of 1 and time standing still, a real bucket would refuse the second draw.
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(limiter.Allow("", t0)) << i;
  EXPECT_EQ(limiter.WaitSeconds("", t0), 0);
  EXPECT_EQ(limiter.Keys(), 0U);
}

}  // namespace
}  // namespace quarzel::server
