/*
 * Refills the bucket from the time since the last call, caps it at the burst, then spends one
 * token or refuses.
 */
#include "server/rooms/rate_limiter.h"

#include <algorithm>

namespace quarzel::server {

RateLimiter::RateLimiter(double perSecond, double burst)
    : perSecond(perSecond), burst(burst), tokens(burst) {}

bool RateLimiter::Allow(Clock::time_point now) {
  if (started && now > last) {
    const double seconds = std::chrono::duration<double>(now - last).count();
    // At 2 per second, a gap of 0.25 seconds adds half a token.
    tokens = std::min(burst, tokens + seconds * perSecond);
  }
  if (!started || now > last)
    last = now;
  started = true;
  if (tokens < 1)
    return false;
  tokens -= 1;
  return true;
}

}  // namespace quarzel::server
