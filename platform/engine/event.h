#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace quarzel {

// Multicast event. Add returns a token for Remove; handlers added or removed
// while the event is being raised take effect from the next raise.
template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Add(Handler handler) {
    const Token token = ++lastToken;
    handlers.push_back({token, std::move(handler)});
    return token;
  }

  bool Remove(Token token) {
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
      if (it->token == token) {
        handlers.erase(it);
        return true;
      }
    }
    return false;
  }

  void Clear() { handlers.clear(); }
  std::size_t Count() const { return handlers.size(); }

  void Raise(Args... args) const {
    const auto snapshot = handlers;
    for (const auto& entry : snapshot) {
      if (IsLive(entry.token))
        entry.handler(args...);
    }
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };

  bool IsLive(Token token) const {
    for (const auto& e : handlers) {
      if (e.token == token)
        return true;
    }
    return false;
  }

  std::vector<Entry> handlers;
  Token lastToken = 0;
};

}  // namespace quarzel
