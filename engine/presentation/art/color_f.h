#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/picture.h"

namespace quarzel::art {

// `x` clamped to 0..255 and rounded half away from zero, the byte std::lround gives for
// every float (NaN included), without its call: every pixel drawn passes here.
inline std::uint8_t RoundToByte(float x) {
  x = std::clamp(x, 0.0F, 255.0F);
  if (!(x >= 0.0F))
    return static_cast<std::uint8_t>(std::lround(x));  // NaN, as lround has it
  // The fraction x - trunc(x) is exact for 0 <= x <= 255.
  const int whole = static_cast<int>(x);
  return static_cast<std::uint8_t>(whole + (x - static_cast<float>(whole) >= 0.5F ? 1 : 0));
}

// Straight-alpha colour with channels 0..1, for mixing without rounding.
struct ColorF {
  float r = 0.0F;
  float g = 0.0F;
  float b = 0.0F;
  float a = 1.0F;

  // 0xRRGGBB as used in design notes, alpha separate.
  static ColorF Hex(std::uint32_t rgb, float alpha = 1.0F);
  static ColorF From(Color c);
  Color ToColor() const {
    auto byte = [](float v) { return RoundToByte(std::clamp(v, 0.0F, 1.0F) * 255.0F); };
    return Color{byte(r), byte(g), byte(b), byte(a)};
  }
  ColorF WithAlpha(float alpha) const { return ColorF{r, g, b, alpha}; }
  // Towards white (amount > 0) or black (amount < 0), alpha kept.
  ColorF Lighter(float amount) const;
};

ColorF Mix(const ColorF& from, const ColorF& to, float t);

}  // namespace quarzel::art
