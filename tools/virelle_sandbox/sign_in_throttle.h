#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>

namespace virelle {

// Limits password checks the way the platform does: a few failures per e-mail within a
// quarter of an hour, and a few dozen attempts per address within a minute. An attempt is
// counted when it is let through (before its hash is checked) and forgiven when it
// succeeds, so parallel guesses cannot pass the limit. Remembers a bounded number of
// e-mails and addresses, forgetting the least recently seen. Not locked: SandboxApi
// serialises calls.
class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kFailuresPerEmail = 5;
  static constexpr std::chrono::seconds kEmailWindow{15 * 60};
  static constexpr int kAttemptsPerAddress = 30;
  static constexpr std::chrono::seconds kAddressWindow{60};
  static constexpr std::size_t kMaxKeys = 20000;

  // Seconds to wait, or 0 when the attempt may go ahead (and is then counted).
  int Admit(const std::string& email, const std::string& address, Clock::time_point now);
  void Succeeded(const std::string& email);

 private:
  struct Times {
    std::deque<Clock::time_point> at;
    std::list<std::string>::iterator age;
  };
  struct Windows {
    int limit;
    std::chrono::seconds length;
    std::unordered_map<std::string, Times> byKey;
    std::list<std::string> byAge;  // most recently seen first

    int Wait(const std::string& key, Clock::time_point now);
    void Add(const std::string& key, Clock::time_point now);
    void Forget(const std::string& key);
  };

  Windows emails{kFailuresPerEmail, kEmailWindow, {}, {}};
  Windows addresses{kAttemptsPerAddress, kAddressWindow, {}, {}};
};

}  // namespace virelle
