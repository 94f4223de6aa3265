#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quarzel {

namespace event_detail {

// The side of an event a subscription reaches back into; it lives as long as the event.
class Registry {
 public:
  virtual ~Registry() = default;
  virtual void Drop(std::uint64_t token) = 0;
  virtual bool Holds(std::uint64_t token) const = 0;
};

}  // namespace event_detail

// One handler's place on an event, ended when the handle is reset, assigned over or
// destroyed. Keep it where the handler's captures live (a behaviour's member, or the
// behaviour itself through Behaviour::Listen) so the handler never outlives them. It
// may outlive its event, and ending it while the event is being raised stops the
// handler from being called later in that same raise.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  ~Subscription() { Reset(); }
  Subscription(Subscription&& other) noexcept
      : registry(std::move(other.registry)), token(std::exchange(other.token, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      registry = std::move(other.registry);
      token = std::exchange(other.token, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void Reset() {
    if (auto live = registry.lock())
      live->Drop(token);
    registry.reset();
    token = 0;
  }

  // The handler is still subscribed: the handle was not reset and the event lives
  // and was not cleared.
  bool Active() const {
    const auto live = registry.lock();
    return live != nullptr && live->Holds(token);
  }

 private:
  template <typename... Args>
  friend class Event;

  Subscription(std::weak_ptr<event_detail::Registry> registry_, std::uint64_t token_)
      : registry(std::move(registry_)), token(token_) {}

  std::weak_ptr<event_detail::Registry> registry;
  std::uint64_t token = 0;
};

// Multicast event. Subscribe returns the handle that keeps the handler subscribed.
// Handlers subscribed while the event is being raised are called from the next raise;
// handlers unsubscribed during a raise are not called again, not even in that raise.
template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  // Handlers still due in a raise under way are not called once the event is gone.
  ~Event() { state->EraseAll(); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Subscription Subscribe(Handler handler) {
    const Token token = state->Insert(std::move(handler));
    return Subscription(state, token);
  }

  void Clear() { state->EraseAll(); }
  std::size_t Count() const { return state->slots.size(); }

  void Raise(Args... args) const {
    if (state->slots.empty())
      return;
    // A handler may destroy the event's owner: hold the list until the raise is over.
    const std::shared_ptr<State> keep = state;
    const auto snapshot = keep->slots;
    for (const auto& slot : snapshot) {
      if (slot->live)
        slot->handler(args...);
    }
  }

 private:
  using Token = std::uint64_t;

  struct Slot {
    Token token;
    Handler handler;
    bool live = true;
  };

  class State final : public event_detail::Registry {
   public:
    Token Insert(Handler handler) {
      const Token token = ++lastToken;
      slots.push_back(std::make_shared<Slot>(Slot{token, std::move(handler)}));
      return token;
    }
    bool Erase(Token token) {
      for (auto it = slots.begin(); it != slots.end(); ++it) {
        if ((*it)->token == token) {
          (*it)->live = false;
          slots.erase(it);
          return true;
        }
      }
      return false;
    }
    void EraseAll() {
      for (auto& slot : slots)
        slot->live = false;
      slots.clear();
    }
    void Drop(Token token) override { Erase(token); }
    bool Holds(Token token) const override {
      for (const auto& slot : slots) {
        if (slot->token == token)
          return true;
      }
      return false;
    }

    std::vector<std::shared_ptr<Slot>> slots;
    Token lastToken = 0;
  };

  std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace quarzel
