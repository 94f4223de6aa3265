#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

// Keeps a child of the table camera at one size on screen whatever the camera's field
// of view, so the hands and the stock stay put while the table is zoomed.
class ScreenFixedParent : public Behaviour {
 public:
  static constexpr float kReferenceFieldOfView = 60;

 protected:
  void LateUpdate() override;
  void Start() override { LateUpdate(); }
};

}  // namespace quarzel
