#include "app/screen_animation.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel {

void ScreenAnimation::MoveScreen(GameObject& rect, double seconds, Vec3 from, Vec3 to, Ease ease) {
  rect.GetEngine().Tweens().Cancel(rect);
  rect.transform.localPosition = from;
  rect.GetEngine().Tweens().MoveLocal(rect, to, seconds).SetEase(ease).SetUnscaled();
}

void ScreenAnimation::ScaleScreen(GameObject& rect, double seconds, Vec3 from, Vec3 to, Ease ease) {
  rect.GetEngine().Tweens().Cancel(rect);
  rect.transform.localScale = from;
  rect.GetEngine().Tweens().Scale(rect, to, seconds).SetEase(ease).SetUnscaled();
}

}  // namespace quarzel
