#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quarzel::server {

// Sliding windows of attempt times, one per key (an e-mail, an address), with a fixed
// number of keys: when a new key would pass the bound, the key touched longest ago is
// forgotten, so a flood of distinct keys costs bounded memory. Not locked: the owner
// serialises calls.
class AttemptWindows {
 public:
  using Clock = std::chrono::steady_clock;

  AttemptWindows(int limit, std::chrono::seconds length, std::size_t maxKeys);

  // Seconds until `key` may make another attempt, 0 when it may now.
  int RetryAfter(const std::string& key, Clock::time_point now);
  // Counts an attempt of `key` at `now`.
  void Add(const std::string& key, Clock::time_point now);
  void Forget(const std::string& key);
  std::size_t Keys() const { return windows.size(); }

 private:
  struct Window {
    std::deque<Clock::time_point> times;
    std::list<std::string>::iterator age;
  };
  Window* Find(const std::string& key, Clock::time_point now);

  int limit;
  std::chrono::seconds length;
  std::size_t maxKeys;
  std::unordered_map<std::string, Window> windows;
  std::list<std::string> byAge;  // most recently touched first
};

}  // namespace quarzel::server
