#pragma once

#include <chrono>

namespace quarzel::server {

// A token bucket: `burst` messages at once, refilled at `perSecond`. Not thread-safe; one
// connection's messages are handled one at a time.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(double perSecond, double burst);
  // Takes one token if there is one.
  bool Allow(Clock::time_point now);

 private:
  double perSecond;
  double burst;
  double tokens;
  Clock::time_point last{};
  bool started = false;
};

}  // namespace quarzel::server
