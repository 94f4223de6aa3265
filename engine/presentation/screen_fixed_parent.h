#pragma once

#include <limits>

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
  // It follows the camera's zoom, which changes only on frames that run for other reasons.
  bool NeedsFrames() const override { return false; }

 private:
  // The scale worked out for the field of view last seen.
  float scaledFor = std::numeric_limits<float>::quiet_NaN();
  float scale = 1;
};

}  // namespace quarzel
