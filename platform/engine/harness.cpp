/*
 * Moves an engine forward by calling Frame with chosen time steps, and turns clicks, text and keys
 * into input events that each get a frame of their own. Click looks the object up, finds its drawn
 * centre by walking the scene, and passes that point to ClickAt, so every action here ends in
 * calls to Frame.
 */
#include "platform/engine/harness.h"

#include <algorithm>

#include "platform/engine/scene_walk.h"

namespace quarzel {

void Harness::Step(int frames) {
  for (int i = 0; i < frames; ++i)
    engine.Frame(frameSeconds);
}

void Harness::Step(const std::vector<InputEvent>& events) {
  engine.Frame(frameSeconds, events);
}

void Harness::Run(double seconds, bool fastForward, double maxFrameSeconds) {
  double remaining = seconds;
  // The small threshold absorbs rounding left by the repeated subtraction, which could otherwise
  // add a sliver of a frame.
  while (remaining > 1e-12) {
    double dt = std::min(frameSeconds, remaining);
    if (fastForward) {
      dt = std::min(maxFrameSeconds, remaining);
      // With 1 second left, a cap of 0.25 and an item due in 0.1, dt becomes 0.1 and the frame
      // lands on the item.
      if (auto next = engine.SecondsToNextDue(); next && *next < dt)
        dt = *next;
    }
    engine.Frame(dt);
    remaining -= dt;
    if (dt <= 0) {
      // Something was due now; the frame ran it. Guard against an item that keeps
      // itself due at the same instant.
      engine.Frame(0);
      remaining -= 1e-9;
    }
  }
}

bool Harness::Click(std::string_view path) {
  GameObject* object = engine.Find(path);
  if (object == nullptr || !object->ActiveInHierarchy())
    return false;
  auto centre = ScreenCentreOf(engine, *object);
  if (!centre)
    return false;
  return ClickAt(*centre);
}

// True means that both events were sent, not that a control took them.
bool Harness::ClickAt(Vec2 point) {
  InputEvent down;
  down.type = InputEvent::Type::PointerDown;
  down.position = point;
  InputEvent up = down;
  up.type = InputEvent::Type::PointerUp;
  Step(std::vector<InputEvent>{down});
  Step(std::vector<InputEvent>{up});
  return true;
}

void Harness::Type(std::string_view text) {
  InputEvent e;
  e.type = InputEvent::Type::Text;
  e.text = std::string(text);
  Step(std::vector<InputEvent>{e});
}

void Harness::PressKey(Key key) {
  InputEvent e;
  e.type = InputEvent::Type::KeyDown;
  e.key = key;
  Step(std::vector<InputEvent>{e});
}

std::optional<Vec2> ScreenCentreOf(const Engine& engine, const GameObject& object) {
  std::optional<Vec2> centre;
  WalkScene(engine, [&](const PlacedObject& placed) {
    if (placed.object == &object)
      centre = (placed.corners[0] + placed.corners[2]) * 0.5F;
  });
  return centre;
}

}  // namespace quarzel
