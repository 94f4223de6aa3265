#pragma once

#include <functional>
#include <utility>

#include "platform/engine/routine.h"

namespace quarzel {

// A condition that only a posted completion, input or a due item can make true, such as
// an answer arriving through the main-thread queue. It is looked at on every frame that
// runs, as with WaitUntil, but asks for no frames of its own while it is false, so the
// game may sleep until the answer wakes it.
struct WokenCondition {
  std::function<bool()> test;
  bool operator()() const { return test && test(); }
};

inline detail::WaitAwaiter WaitUntilWoken(std::function<bool()> condition) {
  return WaitUntil(WokenCondition{std::move(condition)});
}

}  // namespace quarzel
