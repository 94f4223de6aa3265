/*
 * Turns progress into an eased value and maps curves to and from text names through one table.
 * Evaluate clamps its input and returns both ends directly, so the formulas work strictly between
 * 0 and 1. The back and elastic curves can leave that range on the way.
 */
#include "platform/engine/easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace quarzel {
namespace {

// A new curve needs an entry here and a larger array size; without one ToName calls it "linear"
// and EaseFromName cannot find it.
constexpr std::array<std::pair<Ease, std::string_view>, 15> kNames{{
    {Ease::linear, "linear"},
    {Ease::easeInQuad, "easeInQuad"},
    {Ease::easeOutQuad, "easeOutQuad"},
    {Ease::easeInOutQuad, "easeInOutQuad"},
    {Ease::easeInCubic, "easeInCubic"},
    {Ease::easeOutCubic, "easeOutCubic"},
    {Ease::easeInOutCubic, "easeInOutCubic"},
    {Ease::easeInSine, "easeInSine"},
    {Ease::easeOutSine, "easeOutSine"},
    {Ease::easeInOutSine, "easeInOutSine"},
    {Ease::easeInBack, "easeInBack"},
    {Ease::easeOutBack, "easeOutBack"},
    {Ease::easeInOutBack, "easeInOutBack"},
    {Ease::easeOutBounce, "easeOutBounce"},
    {Ease::easeOutElastic, "easeOutElastic"},
}};

// Four parabolas of equal steepness, each shifted and lifted so that neighbours meet at 1. For t =
// 0.5 the second applies: t becomes about -0.045, and the result is 0.015625 + 0.75 = 0.765625.
float Bounce(float t) {
  constexpr float n = 7.5625F;
  constexpr float d = 2.75F;
  if (t < 1 / d)
    return n * t * t;
  if (t < 2 / d) {
    t -= 1.5F / d;
    return n * t * t + 0.75F;
  }
  if (t < 2.5F / d) {
    t -= 2.25F / d;
    return n * t * t + 0.9375F;
  }
  t -= 2.625F / d;
  return n * t * t + 0.984375F;
}

}  // namespace

std::string_view ToName(Ease ease) {
  for (const auto& [e, n] : kNames) {
    if (e == ease)
      return n;
  }
  return "linear";
}

std::optional<Ease> EaseFromName(std::string_view name) {
  for (const auto& [e, n] : kNames) {
    if (n == name)
      return e;
  }
  return std::nullopt;
}

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0F, 1.0F);
  // Makes the ends exact: the elastic formula alone would give about 1.0005 at t = 1.
  if (t == 0.0F || t == 1.0F)
    return t;
  constexpr float pi = std::numbers::pi_v<float>;
  constexpr float c1 = 1.70158F;
  constexpr float c2 = c1 * 1.525F;
  constexpr float c3 = c1 + 1;
  switch (ease) {
    case Ease::linear:
      return t;
    case Ease::easeInQuad:
      return t * t;
    case Ease::easeOutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::easeInOutQuad:
      // Both halves give 0.5 at the midpoint, so the curve has no jump there; t = 0.75 gives 1 -
      // 0.25 / 2 = 0.875.
      return t < 0.5F ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0F) / 2;
    case Ease::easeInCubic:
      return t * t * t;
    case Ease::easeOutCubic:
      return 1 - std::pow(1 - t, 3.0F);
    case Ease::easeInOutCubic:
      return t < 0.5F ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0F) / 2;
    case Ease::easeInSine:
      return 1 - std::cos(t * pi / 2);
    case Ease::easeOutSine:
      return std::sin(t * pi / 2);
    case Ease::easeInOutSine:
      return -(std::cos(pi * t) - 1) / 2;
    case Ease::easeInBack:
      // Dips below zero before rising: t = 0.5 gives about -0.088.
      return c3 * t * t * t - c1 * t * t;
    case Ease::easeOutBack:
      return 1 + c3 * std::pow(t - 1, 3.0F) + c1 * std::pow(t - 1, 2.0F);
    case Ease::easeInOutBack:
      return t < 0.5F ? (std::pow(2 * t, 2.0F) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0F) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::easeOutBounce:
      return Bounce(t);
    case Ease::easeOutElastic:
      return std::pow(2.0F, -10 * t) * std::sin((t * 10 - 0.75F) * (2 * pi / 3)) + 1;
  }
  // Reached only by a value that is none of the listed curves, which then runs linearly.
  return t;
}

}  // namespace quarzel
