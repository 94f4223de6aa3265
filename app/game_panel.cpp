#include "app/game_panel.h"

#include "app/screen_animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel {

void GamePanel::OnEnable() {
  switch (MyAnimationType) {
    case ScreenAnimations::MoveScreen:
      ScreenAnimation::MoveScreen(Object(), TimeToAnimate, StartingValue, EndingValue, MyTweenType);
      break;
    case ScreenAnimations::ScaleScreen:
      ScreenAnimation::ScaleScreen(Object(), TimeToAnimate, StartingValue, EndingValue,
                                   MyTweenType);
      break;
    case ScreenAnimations::None:
      break;
  }
}

void GamePanel::OnDisable() {
  // A panel switched off mid-animation comes back from its start, not half-way.
  if (MyAnimationType == ScreenAnimations::None)
    return;
  GetEngine().Tweens().Cancel(Object());
  if (MyAnimationType == ScreenAnimations::MoveScreen)
    Object().transform.localPosition = EndingValue;
  else
    Object().transform.localScale = EndingValue;
}

}  // namespace quarzel
