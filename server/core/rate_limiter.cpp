/*
 * Refills by arithmetic instead of a timer: TokensAt works out the tokens from the time since
 * `last`, and Allow stores the result.
 */
#include "server/core/rate_limiter.h"

#include <algorithm>

namespace quarzel::server {

RateLimiter::RateLimiter(double perSecond, double burst)
    : perSecond(perSecond), burst(burst), tokens(burst) {}

double RateLimiter::TokensAt(Clock::time_point now) const {
  if (!started || now <= last)
    return tokens;
  const double seconds = std::chrono::duration<double>(now - last).count();
  return std::min(burst, tokens + seconds * perSecond);
}

bool RateLimiter::Full(Clock::time_point now) const {
  return TokensAt(now) >= burst;
}

double RateLimiter::WaitSeconds(Clock::time_point now) const {
  const double have = TokensAt(now);
  if (have >= 1)
    return 0;
  // With 0.5 tokens at 2 per second the wait is (1 - 0.5) / 2 = 0.25 seconds.
  return perSecond > 0 ? (1 - have) / perSecond : 1e9;
}

bool RateLimiter::Allow(Clock::time_point now) {
  tokens = TokensAt(now);
  // `last` never moves back, or the same interval would be credited twice.
  if (!started || now > last)
    last = now;
  started = true;
  if (tokens < 1)
    return false;
  tokens -= 1;
  return true;
}

}  // namespace quarzel::server
