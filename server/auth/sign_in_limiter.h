#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quarzel::server {

// Throttles sign-in: too many failed attempts for one e-mail, or too many attempts of any
// kind from one address, within a sliding window.
class SignInLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  SignInLimiter(int failuresPerEmail, std::chrono::seconds emailWindow, int attemptsPerAddress,
                std::chrono::seconds addressWindow);

  // Seconds to wait before another attempt is accepted, 0 when it may go ahead. An accepted
  // attempt is counted against the address.
  int Admit(const std::string& emailKey, const std::string& address, Clock::time_point now);
  void RecordFailure(const std::string& emailKey, Clock::time_point now);
  void RecordSuccess(const std::string& emailKey);

 private:
  using Window = std::deque<Clock::time_point>;
  static int RetryAfter(Window& window, int limit, std::chrono::seconds length,
                        Clock::time_point now);
  void PruneIfLarge(Clock::time_point now);

  int failuresPerEmail;
  std::chrono::seconds emailWindow;
  int attemptsPerAddress;
  std::chrono::seconds addressWindow;
  std::mutex mutex;
  std::unordered_map<std::string, Window> failuresByEmail;
  std::unordered_map<std::string, Window> attemptsByAddress;
};

}  // namespace quarzel::server
