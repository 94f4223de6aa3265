/*
 * Limits sign-in tries with sliding time windows, one set by e-mail and one by address. Admit
 * records a try in both only when neither demands a wait, so refused tries do not prolong it.
 */
#include "tools/virelle_sandbox/sign_in_throttle.h"

#include <algorithm>

namespace virelle {

int SignInThrottle::Windows::Wait(const std::string& key, Clock::time_point now) {
  const auto it = byKey.find(key);
  if (it == byKey.end()) {
    return 0;
  }
  auto& at = it->second.at;
  while (!at.empty() && at.front() <= now - length) {
    at.pop_front();
  }
  if (at.empty()) {
    // This destroys the deque that `at` refers to, so return at once.
    Forget(key);
    return 0;
  }
  if (static_cast<int>(at.size()) < limit) {
    return 0;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::seconds>(at.front() + length - now);
  // The cast drops fractions, so one is added: 2.4 seconds left gives 3.
  return std::max(1, static_cast<int>(wait.count()) + 1);
}

void SignInThrottle::Windows::Add(const std::string& key, Clock::time_point now) {
  auto it = byKey.find(key);
  if (it == byKey.end()) {
    // At the key cap, the key whose last recorded try is oldest gives way.
    while (byKey.size() >= kMaxKeys) {
      byKey.erase(byAge.back());
      byAge.pop_back();
    }
    byAge.push_front(key);
    it = byKey.emplace(key, Times{{}, byAge.begin()}).first;
  } else {
    byAge.splice(byAge.begin(), byAge, it->second.age);
  }
  it->second.at.push_back(now);
  while (static_cast<int>(it->second.at.size()) > limit) {
    it->second.at.pop_front();
  }
}

void SignInThrottle::Windows::Forget(const std::string& key) {
  const auto it = byKey.find(key);
  if (it != byKey.end()) {
    byAge.erase(it->second.age);
    byKey.erase(it);
  }
}

int SignInThrottle::Admit(const std::string& email, const std::string& address,
                          Clock::time_point now) {
  const int wait = std::max(emails.Wait(email, now), addresses.Wait(address, now));
  if (wait == 0) {
    emails.Add(email, now);
    addresses.Add(address, now);
  }
  return wait;
}

// The address keeps its tries, so one good sign-in does not reset its count.
void SignInThrottle::Succeeded(const std::string& email) {
  emails.Forget(email);
}

}  // namespace virelle
