#include "server/auth/sign_in_limiter.h"

namespace quarzel::server {
namespace {
constexpr std::size_t maxTrackedKeys = 100000;
}

SignInLimiter::SignInLimiter(int failuresPerEmail, std::chrono::seconds emailWindow,
                             int attemptsPerAddress, std::chrono::seconds addressWindow)
    : failuresPerEmail(failuresPerEmail),
      emailWindow(emailWindow),
      attemptsPerAddress(attemptsPerAddress),
      addressWindow(addressWindow) {}

int SignInLimiter::RetryAfter(Window& window, int limit, std::chrono::seconds length,
                              Clock::time_point now) {
  while (!window.empty() && window.front() <= now - length)
    window.pop_front();
  if (static_cast<int>(window.size()) < limit)
    return 0;
  const auto wait = std::chrono::duration_cast<std::chrono::seconds>(window.front() + length - now);
  return std::max(1, static_cast<int>(wait.count()) + 1);
}

void SignInLimiter::PruneIfLarge(Clock::time_point now) {
  for (auto* map : {&failuresByEmail, &attemptsByAddress}) {
    if (map->size() < maxTrackedKeys)
      continue;
    const auto length = map == &failuresByEmail ? emailWindow : addressWindow;
    for (auto it = map->begin(); it != map->end();) {
      while (!it->second.empty() && it->second.front() <= now - length)
        it->second.pop_front();
      it = it->second.empty() ? map->erase(it) : std::next(it);
    }
  }
}

int SignInLimiter::Admit(const std::string& emailKey, const std::string& address,
                         Clock::time_point now) {
  std::lock_guard lock(mutex);
  PruneIfLarge(now);
  const int byAddress =
      RetryAfter(attemptsByAddress[address], attemptsPerAddress, addressWindow, now);
  const int byEmail = RetryAfter(failuresByEmail[emailKey], failuresPerEmail, emailWindow, now);
  const int wait = std::max(byAddress, byEmail);
  if (wait == 0)
    attemptsByAddress[address].push_back(now);
  return wait;
}

void SignInLimiter::RecordFailure(const std::string& emailKey, Clock::time_point now) {
  std::lock_guard lock(mutex);
  failuresByEmail[emailKey].push_back(now);
}

void SignInLimiter::RecordSuccess(const std::string& emailKey) {
  std::lock_guard lock(mutex);
  failuresByEmail.erase(emailKey);
}

}  // namespace quarzel::server
