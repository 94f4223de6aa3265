#include "server/auth/sign_in_limiter.h"

#include <gtest/gtest.h>

namespace quarzel::server {
namespace {

using namespace std::chrono_literals;

TEST(SignInLimiterTest, LocksAnEmailAfterRepeatedFailuresUntilTheWindowPasses) {
  SignInLimiter limiter(3, 60s, 100, 60s);
  const auto t0 = SignInLimiter::Clock::now();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0), 0);
    limiter.RecordFailure("a@x.com", t0);
  }
  EXPECT_GT(limiter.Admit("a@x.com", "2.2.2.2", t0 + 1s), 0) << "another address does not help";
  EXPECT_EQ(limiter.Admit("b@x.com", "1.1.1.1", t0 + 1s), 0) << "other e-mails are not locked";
  EXPECT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0 + 61s), 0) << "the window slides";
}

TEST(SignInLimiterTest, SuccessClearsFailures) {
  SignInLimiter limiter(2, 60s, 100, 60s);
  const auto t0 = SignInLimiter::Clock::now();
  limiter.RecordFailure("a@x.com", t0);
  limiter.RecordSuccess("a@x.com");
  limiter.RecordFailure("a@x.com", t0);
  EXPECT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0), 0);
}

TEST(SignInLimiterTest, LimitsAttemptsPerAddress) {
  SignInLimiter limiter(100, 60s, 5, 10s);
  const auto t0 = SignInLimiter::Clock::now();
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(limiter.Admit("user" + std::to_string(i) + "@x.com", "9.9.9.9", t0), 0);
  }
  const int wait = limiter.Admit("new@x.com", "9.9.9.9", t0 + 2s);
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 10);
  EXPECT_EQ(limiter.Admit("new@x.com", "8.8.8.8", t0 + 2s), 0);
  EXPECT_EQ(limiter.Admit("new@x.com", "9.9.9.9", t0 + 11s), 0);
}

}  // namespace
}  // namespace quarzel::server
