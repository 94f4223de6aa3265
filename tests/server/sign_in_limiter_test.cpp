/*
 * Drives SignInLimiter and AttemptWindows with times passed in by hand, so a window of a minute
 * can pass without any sleeping. Admit returns 0 for an attempt that may go ahead and a positive
 * wait for one that may not. An admitted attempt counts against both its e-mail and its address at
 * once, and Succeeded clears the count of the e-mail.
 */
#include "server/auth/sign_in_limiter.h"

#include <gtest/gtest.h>

#include "server/auth/attempt_windows.h"

namespace quarzel::server {
namespace {

using namespace std::chrono_literals;

TEST(SignInLimiterTest, LocksAnEmailAfterRepeatedFailuresUntilTheWindowPasses) {
  SignInLimiter limiter(3, 60s, 100, 60s);
  const auto t0 = SignInLimiter::Clock::now();
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0), 0);
  EXPECT_GT(limiter.Admit("a@x.com", "2.2.2.2", t0 + 1s), 0) << "another address does not help";
  EXPECT_EQ(limiter.Admit("b@x.com", "1.1.1.1", t0 + 1s), 0) << "other e-mails are not locked";
  EXPECT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0 + 61s), 0) << "the window slides";
}

TEST(SignInLimiterTest, AnAdmittedAttemptCountsUntilItSucceeds) {
  // Attempts still being checked hold their place, so parallel guesses stop at the limit.
  SignInLimiter limiter(2, 60s, 100, 60s);
  const auto t0 = SignInLimiter::Clock::now();
  ASSERT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0), 0);
  ASSERT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0), 0);
  EXPECT_GT(limiter.Admit("a@x.com", "1.1.1.1", t0), 0) << "two in flight fill the window";
  limiter.Succeeded("a@x.com");
  EXPECT_EQ(limiter.Admit("a@x.com", "1.1.1.1", t0), 0) << "a success clears the failures";
}

TEST(SignInLimiterTest, LimitsAttemptsPerAddress) {
  SignInLimiter limiter(100, 60s, 5, 10s);
  const auto t0 = SignInLimiter::Clock::now();
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(limiter.Admit("user" + std::to_string(i) + "@x.com", "9.9.9.9", t0), 0);
  }
  // Five attempts at t0 fill the 10 s window of this address, so about 8 s are left at t0 + 2s;
  // the bounds leave room for rounding.
  const int wait = limiter.Admit("new@x.com", "9.9.9.9", t0 + 2s);
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 10);
  EXPECT_EQ(limiter.Admit("new@x.com", "8.8.8.8", t0 + 2s), 0);
  EXPECT_EQ(limiter.Admit("new@x.com", "9.9.9.9", t0 + 11s), 0);
}

TEST(SignInLimiterTest, RemembersABoundedNumberOfKeysForgettingTheOldestFirst) {
  // One attempt fills an e-mail's window and the address limit is out of reach, so a refusal here
  // means the e-mail is still remembered.
  SignInLimiter limiter(1, 3600s, 1000000, 3600s, 100);
  const auto t0 = SignInLimiter::Clock::now();
  ASSERT_EQ(limiter.Admit("first@x.com", "1.1.1.1", t0), 0);
  ASSERT_EQ(limiter.Admit("second@x.com", "1.1.1.1", t0), 0);
  // With the two above this makes 99 e-mails, one short of the bound of 100, so none has to be
  // forgotten yet.
  for (int i = 0; i < 97; ++i)
    ASSERT_EQ(limiter.Admit("spray" + std::to_string(i) + "@x.com", "1.1.1.1", t0), 0);
  EXPECT_GT(limiter.Admit("first@x.com", "1.1.1.1", t0), 0) << "still remembered and touched";
  for (int i = 0; i < 5000; ++i)
    limiter.Admit("flood" + std::to_string(i) + "@x.com", "2.2.2." + std::to_string(i % 200), t0);
  EXPECT_LE(limiter.TrackedKeys(), 200u) << "e-mails and addresses, 100 of each at most";
  EXPECT_EQ(limiter.Admit("second@x.com", "3.3.3.3", t0), 0) << "the oldest were forgotten";
}

TEST(AttemptWindowsTest, KeepsOnlyTheTimesThatCanDecide) {
  AttemptWindows windows(3, 10s, 10);
  const auto t0 = AttemptWindows::Clock::now();
  for (int i = 0; i < 1000; ++i)
    windows.Add("k", t0 + std::chrono::milliseconds(i));
  EXPECT_GT(windows.RetryAfter("k", t0 + 1s), 0);
  // The last time added is t0 + 999ms, so by t0 + 11s all of them are more than 10 s old.
  EXPECT_EQ(windows.RetryAfter("k", t0 + 11s), 0);
  EXPECT_EQ(windows.Keys(), 0u) << "an expired window is dropped";
}

}  // namespace
}  // namespace quarzel::server
