#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace quarzel {

// Drives an engine without a window: fixed-dt frames, or fast-forward straight to
// the next due timed call, routine deadline or animation end.
class Harness {
 public:
  explicit Harness(Engine& engine, double frameSeconds = 1.0 / 60.0)
      : engine(engine), frameSeconds(frameSeconds) {}

  void Step(int frames = 1);
  void Step(const std::vector<InputEvent>& events);
  // Real seconds of frames; with fastForward, frames jump to each due item but never
  // farther than maxFrameSeconds, so per-frame countdowns keep their resolution.
  void Run(double seconds, bool fastForward = true, double maxFrameSeconds = 0.25);

  // Press and release at the centre of the object at this path, on the next frames.
  // False (and nothing sent) when the object is missing or not on screen.
  bool Click(std::string_view path);
  bool ClickAt(Vec2 canvasPoint);
  void Type(std::string_view text);
  void PressKey(Key key);

 private:
  Engine& engine;
  double frameSeconds;
};

// Canvas-pixel centre of an object's rectangle as drawn, if it is on screen.
std::optional<Vec2> ScreenCentreOf(const Engine& engine, const GameObject& object);

}  // namespace quarzel
