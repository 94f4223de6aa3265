#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

// Keeps the table felt at the output's resolution: when the window's size changes it, the
// felt is drawn again once the size has held for kSettleSeconds, so a window dragged to a
// new size draws it once, not on every step of the drag.
class FeltResolution : public Behaviour {
 public:
  static constexpr double kSettleSeconds = 0.25;

 protected:
  void Awake() override;
  bool NeedsFrames() const override { return false; }
};

}  // namespace quarzel
