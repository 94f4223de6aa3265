/*
 * Starts a screen's enter animation and ends it when the screen is switched off. Enter picks the
 * move or the scale; Settle cancels it and writes the end value directly.
 */
#include "app/screen_animation.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel {

void ScreenAnimation::MoveScreen(GameObject& rect, double seconds, Vec3 from, Vec3 to, Ease ease) {
  // An earlier tween left running would keep writing against the new one.
  rect.GetEngine().Tweens().Cancel(rect);
  rect.transform.localPosition = from;
  rect.GetEngine().Tweens().MoveLocal(rect, to, seconds).SetEase(ease).SetUnscaled();
}

void ScreenAnimation::ScaleScreen(GameObject& rect, double seconds, Vec3 from, Vec3 to, Ease ease) {
  rect.GetEngine().Tweens().Cancel(rect);
  rect.transform.localScale = from;
  rect.GetEngine().Tweens().Scale(rect, to, seconds).SetEase(ease).SetUnscaled();
}

void ScreenAnimation::Enter(GameObject& rect, ScreenAnimations type, double seconds, Vec3 from,
                            Vec3 to, Ease ease) {
  switch (type) {
    case ScreenAnimations::MoveScreen:
      MoveScreen(rect, seconds, from, to, ease);
      break;
    case ScreenAnimations::ScaleScreen:
      ScaleScreen(rect, seconds, from, to, ease);
      break;
    case ScreenAnimations::None:
      break;
  }
}

void ScreenAnimation::Settle(GameObject& rect, ScreenAnimations type, Vec3 to) {
  // Enter started nothing for this type, so the object's other tweens are left alone.
  if (type == ScreenAnimations::None)
    return;
  // Cancelled first, or the tween could overwrite the end value on its next step.
  rect.GetEngine().Tweens().Cancel(rect);
  if (type == ScreenAnimations::MoveScreen)
    rect.transform.localPosition = to;
  else
    rect.transform.localScale = to;
}

}  // namespace quarzel
