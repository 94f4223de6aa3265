#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace quarzel {

using RoutineId = std::uint64_t;

// What a suspended routine waits for. Durations are turned into deadlines by the
// engine when the routine suspends, so awaitables need no access to the clock.
struct RoutineWait {
  enum class Kind { None, GameSeconds, RealSeconds, NextFrame, Until, Child };
  Kind kind = Kind::None;
  double seconds = 0;
  std::function<bool()> predicate;
  std::coroutine_handle<> child;
};

// A resumable routine: a C++20 coroutine returning Routine and co_awaiting
// WaitForSeconds, WaitForSecondsRealtime, NextFrame, WaitUntil or another Routine.
class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    // Game code reports failures as results, never by throwing across the frame loop.
    void unhandled_exception() noexcept { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle(h) {}
  Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle = std::exchange(other.handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle); }
  bool Done() const { return !handle || handle.done(); }
  Handle Release() { return std::exchange(handle, {}); }

  // Awaiting a routine runs it as a sub-routine: the caller resumes when it ends.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    void await_suspend(Handle parent) noexcept {
      parent.promise().wait = RoutineWait{RoutineWait::Kind::Child, 0, {}, child};
    }
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

 private:
  void Reset() {
    if (handle)
      handle.destroy();
    handle = {};
  }
  Handle handle;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwaiter WaitForSeconds(double seconds) {
  return {RoutineWait{RoutineWait::Kind::GameSeconds, seconds, {}, {}}};
}
inline detail::WaitAwaiter WaitForSecondsRealtime(double seconds) {
  return {RoutineWait{RoutineWait::Kind::RealSeconds, seconds, {}, {}}};
}
inline detail::WaitAwaiter NextFrame() {
  return {RoutineWait{RoutineWait::Kind::NextFrame, 0, {}, {}}};
}
inline detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  return {RoutineWait{RoutineWait::Kind::Until, 0, std::move(predicate), {}}};
}

}  // namespace quarzel
