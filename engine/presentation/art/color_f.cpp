/*
 * Builds straight-alpha colours from packed hex or byte channels by dividing by 255, and blends
 * them linearly in float.
 */
#include "engine/presentation/art/color_f.h"

#include <algorithm>
#include <cmath>

namespace quarzel::art {

ColorF ColorF::Hex(std::uint32_t rgb, float alpha) {
  return ColorF{static_cast<float>((rgb >> 16U) & 0xFFU) / 255.0F,
                static_cast<float>((rgb >> 8U) & 0xFFU) / 255.0F,
                static_cast<float>(rgb & 0xFFU) / 255.0F, alpha};
}

ColorF ColorF::From(Color c) {
  return ColorF{static_cast<float>(c.r) / 255.0F, static_cast<float>(c.g) / 255.0F,
                static_cast<float>(c.b) / 255.0F, static_cast<float>(c.a) / 255.0F};
}

// Blends towards a target that carries this colour's own alpha, so alpha survives. Mix clamps the
// strength at 1: Lighter(0.2F) turns a channel of 0.5 into 0.6, and amounts past 1 give plain
// white.
ColorF ColorF::Lighter(float amount) const {
  const ColorF target = amount >= 0 ? ColorF{1, 1, 1, a} : ColorF{0, 0, 0, a};
  return Mix(*this, target, std::fabs(amount));
}

ColorF Mix(const ColorF& from, const ColorF& to, float t) {
  const float u = std::clamp(t, 0.0F, 1.0F);
  return ColorF{from.r + (to.r - from.r) * u, from.g + (to.g - from.g) * u,
                from.b + (to.b - from.b) * u, from.a + (to.a - from.a) * u};
}

}  // namespace quarzel::art
