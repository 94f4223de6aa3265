#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/core/rate_limiter.h"

namespace quarzel::server {

// Token buckets by key (an address, an account) that outlive the connections drawing on
// them, so a client cannot refill its allowance by reconnecting. The number of keys is
// bounded: when a new key would pass the bound, the key used longest ago is forgotten
// (most likely a full bucket by then), so a flood of distinct keys costs bounded memory.
// Locked: every connection of the service shares one.
class KeyedRateLimiter {
 public:
  using Clock = RateLimiter::Clock;

  KeyedRateLimiter(double perSecond, double burst, std::size_t maxKeys);

  // Takes a token of `key` if it has one. An empty key is never limited.
  bool Allow(const std::string& key, Clock::time_point now);
  // Seconds until `key` has a token, 0 when it has one now (nothing is taken).
  double WaitSeconds(const std::string& key, Clock::time_point now);
  std::size_t Keys();

 private:
  struct Entry {
    RateLimiter bucket;
    std::list<std::string>::iterator age;
  };
  Entry& Touch(const std::string& key);

  const double perSecond;
  const double burst;
  const std::size_t maxKeys;
  std::mutex mutex;
  std::unordered_map<std::string, Entry> entries;
  std::list<std::string> byAge;  // most recently used first
};

}  // namespace quarzel::server
