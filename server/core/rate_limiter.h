#pragma once

#include <chrono>

namespace quarzel::server {

// A token bucket: `burst` at once, refilled at `perSecond`. Not thread-safe: its owner
// serialises calls (one connection's messages are handled one at a time).
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(double perSecond, double burst);
  // Takes one token if there is one.
  bool Allow(Clock::time_point now);
  // True when the bucket would be full at `now`: forgetting it then loses nothing.
  bool Full(Clock::time_point now) const;
  // Seconds until a token is there, 0 when one is there now.
  double WaitSeconds(Clock::time_point now) const;

 private:
  double perSecond;
  double burst;
  double tokens;
  double TokensAt(Clock::time_point now) const;
  Clock::time_point last{};
  bool started = false;
};

}  // namespace quarzel::server
