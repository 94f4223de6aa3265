#pragma once

#include "app/game_screens.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/easing.h"
#include "platform/engine/vector.h"

namespace quarzel {
class GameObject;
}

namespace quarzel {

// On the root of every screen: its name and the enter animation run whenever the
// screen becomes active.
class GameScreen : public Behaviour {
 public:
  GameScreens MyName = GameScreens::SplashScreen;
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
