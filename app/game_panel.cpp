/*
 * Plays the panel's enter animation when it is enabled and settles it at EndingValue when it is
 * disabled.
 */
#include "app/game_panel.h"

#include "app/screen_animation.h"

namespace quarzel {

void GamePanel::OnEnable() {
  ScreenAnimation::Enter(Object(), MyAnimationType, TimeToAnimate, StartingValue, EndingValue,
                         MyTweenType);
}

void GamePanel::OnDisable() {
  ScreenAnimation::Settle(Object(), MyAnimationType, EndingValue);
}

}  // namespace quarzel
