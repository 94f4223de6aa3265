#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/vector.h"

namespace quarzel {

// A control that takes presses. Only an interactable control on an active object
// receives them; the engine delivers them to the topmost hit, so a covered control
// gets nothing.
class Selectable : public Behaviour {
 public:
  bool interactable = true;
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
  bool IsPressed() const { return pressed; }

  // Canvas-pixel positions; called by the engine's input step.
  virtual void OnPointerDown(Vec2 /*position*/) {}
  virtual void OnDrag(Vec2 /*position*/, Vec2 /*delta*/) {}
  virtual void OnPointerUp(Vec2 /*position*/) {}
  virtual void OnClick() {}

 private:
  friend class Engine;
  bool pressed = false;
};

}  // namespace quarzel
