#pragma once

#include <optional>
#include <string_view>

namespace quarzel {

// The named easing curves of the value-animation facility.
enum class Ease {
  linear,
  easeInQuad,
  easeOutQuad,
  easeInOutQuad,
  easeInCubic,
  easeOutCubic,
  easeInOutCubic,
  easeInSine,
  easeOutSine,
  easeInOutSine,
  easeInBack,
  easeOutBack,
  easeInOutBack,
  easeOutBounce,
  easeOutElastic,
};

std::string_view ToName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);
// Curve value at t in [0, 1]; every curve starts at 0 and ends at 1.
float Evaluate(Ease ease, float t);

}  // namespace quarzel
