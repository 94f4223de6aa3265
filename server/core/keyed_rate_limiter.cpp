/*
 * Keeps one RateLimiter per key in a map, beside a list of keys by last use that tells which to
 * drop. The public methods take the lock; Touch relies on its caller holding it.
 */
#include "server/core/keyed_rate_limiter.h"

#include <algorithm>

namespace quarzel::server {

// A bound of 0 is raised to 1, else Touch would call back() on an empty list.
KeyedRateLimiter::KeyedRateLimiter(double perSecond, double burst, std::size_t maxKeys)
    : perSecond(perSecond), burst(burst), maxKeys(std::max<std::size_t>(maxKeys, 1)) {}

KeyedRateLimiter::Entry& KeyedRateLimiter::Touch(const std::string& key) {
  const auto found = entries.find(key);
  if (found != entries.end()) {
    // splice relinks the node without copying it, so the iterator kept in the entry stays valid.
    byAge.splice(byAge.begin(), byAge, found->second.age);
    return found->second;
  }
  if (entries.size() >= maxKeys) {
    entries.erase(byAge.back());
    byAge.pop_back();
  }
  byAge.push_front(key);
  return entries.emplace(key, Entry{RateLimiter(perSecond, burst), byAge.begin()}).first->second;
}

bool KeyedRateLimiter::Allow(const std::string& key, Clock::time_point now) {
  if (key.empty())
    return true;
  std::lock_guard lock(mutex);
  return Touch(key).bucket.Allow(now);
}

double KeyedRateLimiter::WaitSeconds(const std::string& key, Clock::time_point now) {
  if (key.empty())
    return 0;
  std::lock_guard lock(mutex);
  // Looks without Touch, so asking neither adds a key nor makes it recent.
  const auto found = entries.find(key);
  return found == entries.end() ? 0 : found->second.bucket.WaitSeconds(now);
}

std::size_t KeyedRateLimiter::Keys() {
  std::lock_guard lock(mutex);
  return entries.size();
}

}  // namespace quarzel::server
