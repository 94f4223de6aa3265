/*
 * Turns a pointer position or a caller's number into a clamped value and places the fill and
 * handle to match; both routes end in SetValue, which alone stores the value and raises the event.
 */
#include "platform/engine/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"

namespace quarzel {

void Slider::Start() {
  UpdateVisuals();
}

float Slider::NormalizedValue() const {
  return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0F;
}

void Slider::SetValue(float v, bool notify) {
  float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers)
    clamped = std::round(clamped);
  if (clamped == value) {
    UpdateVisuals();
    return;
  }
  value = clamped;
  UpdateVisuals();
  if (notify)
    onValueChanged.Raise(value);
}

void Slider::SetFromPointer(Vec2 position) {
  const Vec3 local = Object().WorldToLocal(Vec3{position.x, position.y, 0});
  const float width = GetTransform().size.x;
  if (width <= 0)
    return;
  // Local x counts from the centre: at width 200, x 50 gives 50 / 200 + 0.5 = 0.75.
  const float t = std::clamp(local.x / width + 0.5F, 0.0F, 1.0F);
  SetValue(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(Vec2 position) {
  SetFromPointer(position);
}

void Slider::OnDrag(Vec2 position, Vec2 /*delta*/) {
  SetFromPointer(position);
}

void Slider::UpdateVisuals() {
  const float width = GetTransform().size.x;
  const float t = NormalizedValue();
  if (auto f = fill.lock()) {
    f->transform.size.x = width * t;
    // The fill is placed by its centre: at width 200 and t 0.25 it is 50 wide at -75, so its left
    // edge stays at -100.
    f->transform.localPosition.x = -width / 2 + width * t / 2;
  }
  if (auto h = handle.lock())
    h->transform.localPosition.x = -width / 2 + width * t;
}

}  // namespace quarzel
