/*
 * Plays the screen's enter animation when it is enabled and settles it at EndingValue when it is
 * disabled.
 */
#include "app/game_screen.h"

#include "app/screen_animation.h"

namespace quarzel {

void GameScreen::OnEnable() {
  ScreenAnimation::Enter(Object(), MyAnimationType, TimeToAnimate, StartingValue, EndingValue,
                         MyTweenType);
}

void GameScreen::OnDisable() {
  ScreenAnimation::Settle(Object(), MyAnimationType, EndingValue);
}

}  // namespace quarzel
