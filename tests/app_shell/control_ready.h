#pragma once

#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"

namespace quarzel::test {

// Whether the control at `path` or one of its parents is moved by an animation (a
// screen's or panel's enter animation).
inline bool Animating(Engine& engine, std::string_view path) {
  for (const GameObject* o = engine.Find(path); o != nullptr; o = o->Parent()) {
    if (engine.Tweens().IsTweening(*o))
      return true;
  }
  return false;
}

// Shown, on screen and still: a press now lands where a person would press.
inline bool ReadyToPress(Engine& engine, std::string_view path) {
  const GameObject* o = engine.Find(path);
  return o != nullptr && o->ActiveInHierarchy() && ScreenCentreOf(engine, *o) &&
         !Animating(engine, path);
}

}  // namespace quarzel::test
