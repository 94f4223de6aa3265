#pragma once

#include "app/game_screens.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/easing.h"
#include "platform/engine/vector.h"

namespace quarzel {

// A panel inside a screen that animates each time it becomes active: when switched on
// itself and each time its screen is shown while it is on.
class GamePanel : public Behaviour {
 public:
  ScreenAnimations MyAnimationType = ScreenAnimations::None;
  double TimeToAnimate = 0.3;
  Vec3 StartingValue;
  Vec3 EndingValue;
  Ease MyTweenType = Ease::easeOutBack;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace quarzel
