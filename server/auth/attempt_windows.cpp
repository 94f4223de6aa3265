/*
 * Limits attempts per key by keeping recent times in a map and the keys in a list ordered by last
 * attempt. Both must hold the same keys, so each removal touches both.
 */
#include "server/auth/attempt_windows.h"

#include <algorithm>

namespace quarzel::server {

AttemptWindows::AttemptWindows(int limit, std::chrono::seconds length, std::size_t maxKeys)
    : limit(limit), length(length), maxKeys(std::max<std::size_t>(maxKeys, 1)) {}

// Drops times that have left the window and removes a key with none remaining, so a returned
// window is never empty.
AttemptWindows::Window* AttemptWindows::Find(const std::string& key, Clock::time_point now) {
  const auto it = windows.find(key);
  if (it == windows.end())
    return nullptr;
  Window& window = it->second;
  while (!window.times.empty() && window.times.front() <= now - length)
    window.times.pop_front();
  if (window.times.empty()) {
    byAge.erase(window.age);
    windows.erase(it);
    return nullptr;
  }
  return &window;
}

int AttemptWindows::RetryAfter(const std::string& key, Clock::time_point now) {
  const Window* window = Find(key, now);
  if (!window || static_cast<int>(window->times.size()) < limit)
    return 0;
  // Rounds up past the truncated seconds: with a 60 second window whose oldest time is 45.5
  // seconds old, 14.5 becomes 14, then 15.
  const auto wait =
      std::chrono::duration_cast<std::chrono::seconds>(window->times.front() + length - now);
  return std::max(1, static_cast<int>(wait.count()) + 1);
}

void AttemptWindows::Add(const std::string& key, Clock::time_point now) {
  Window* window = Find(key, now);
  if (!window) {
    while (windows.size() >= maxKeys) {
      // The map entry goes first because its key is read from the list's last node.
      windows.erase(byAge.back());
      byAge.pop_back();
    }
    byAge.push_front(key);
    window = &windows[key];
    window->age = byAge.begin();
  } else {
    // Splicing moves the node without invalidating the stored iterator.
    byAge.splice(byAge.begin(), byAge, window->age);
  }
  window->times.push_back(now);
  // Only the newest `limit` times can ever decide a wait.
  while (static_cast<int>(window->times.size()) > std::max(limit, 1))
    window->times.pop_front();
}

void AttemptWindows::Forget(const std::string& key) {
  const auto it = windows.find(key);
  if (it == windows.end())
    return;
  byAge.erase(it->second.age);
  windows.erase(it);
}

}  // namespace quarzel::server
