#pragma once

#include "app/game_screens.h"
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

  // What GameScreen and GamePanel do when they become active, and when they are switched
  // off: one switched off mid-animation comes back from its start, not half-way.
  static void Enter(GameObject& rect, ScreenAnimations type, double seconds, Vec3 from, Vec3 to,
                    Ease ease);
  static void Settle(GameObject& rect, ScreenAnimations type, Vec3 to);
};

}  // namespace quarzel
