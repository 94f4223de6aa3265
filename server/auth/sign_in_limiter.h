#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "server/auth/attempt_windows.h"

namespace quarzel::server {

// Throttles password checks: too many failed sign-ins for one e-mail, or too many attempts
// of any kind from one address, within a sliding window. An admitted attempt is counted as
// a failure until it succeeds, so parallel guesses cannot pass the limit while their hashes
// are still being checked.
class SignInLimiter {
 public:
  using Clock = AttemptWindows::Clock;
  static constexpr std::size_t defaultMaxKeys = 50000;

  SignInLimiter(int failuresPerEmail, std::chrono::seconds emailWindow, int attemptsPerAddress,
                std::chrono::seconds addressWindow, std::size_t maxKeys = defaultMaxKeys);

  // Seconds to wait before another attempt is accepted, 0 when it may go ahead; an
  // accepted attempt is counted against both the address and the e-mail.
  int Admit(const std::string& emailKey, const std::string& address, Clock::time_point now);
  // The admitted attempt was right: the e-mail's failures are forgotten.
  void Succeeded(const std::string& emailKey);
  std::size_t TrackedKeys();

 private:
  std::mutex mutex;
  AttemptWindows failuresByEmail;
  AttemptWindows attemptsByAddress;
};

}  // namespace quarzel::server
