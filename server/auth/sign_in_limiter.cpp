/*
 * Combines two sliding windows, one per e-mail and one per address, into a single decision. One
 * mutex covers both, so checking and counting an attempt is one step for parallel callers.
 */
#include "server/auth/sign_in_limiter.h"

#include <algorithm>

namespace quarzel::server {

SignInLimiter::SignInLimiter(int failuresPerEmail, std::chrono::seconds emailWindow,
                             int attemptsPerAddress, std::chrono::seconds addressWindow,
                             std::size_t maxKeys)
    : failuresByEmail(failuresPerEmail, emailWindow, maxKeys),
      attemptsByAddress(attemptsPerAddress, addressWindow, maxKeys) {}

int SignInLimiter::Admit(const std::string& emailKey, const std::string& address,
                         Clock::time_point now) {
  std::lock_guard lock(mutex);
  // The longer wait wins: 30 s for the address and 12 s for the e-mail give 30.
  const int wait = std::max(attemptsByAddress.RetryAfter(address, now),
                            failuresByEmail.RetryAfter(emailKey, now));
  // A refused attempt is not counted, so retrying early does not add to either window.
  if (wait == 0) {
    attemptsByAddress.Add(address, now);
    failuresByEmail.Add(emailKey, now);
  }
  return wait;
}

void SignInLimiter::Succeeded(const std::string& emailKey) {
  std::lock_guard lock(mutex);
  // The address keeps its count, since its limit covers successful attempts too.
  failuresByEmail.Forget(emailKey);
}

std::size_t SignInLimiter::TrackedKeys() {
  std::lock_guard lock(mutex);
  return failuresByEmail.Keys() + attemptsByAddress.Keys();
}

}  // namespace quarzel::server
