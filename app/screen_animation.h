#pragma once

#include "platform/engine/easing.h"
#include "platform/engine/vector.h"

namespace quarzel {

class GameObject;

// The enter animations of screens and panels. They run on real time, so a paused
// match (time scale 0) still shows its dialogs moving in.
class ScreenAnimation {
 public:
  static void MoveScreen(GameObject& rect, double seconds, Vec3 from, Vec3 to, Ease ease);
  static void ScaleScreen(GameObject& rect, double seconds, Vec3 from, Vec3 to, Ease ease);
};

}  // namespace quarzel
