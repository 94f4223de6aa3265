#pragma once

#include <cstdint>

#include "platform/engine/picture.h"

namespace quarzel::art {

// `x` clamped to 0..255 and rounded half away from zero, the byte std::lround gives for
// every float (NaN included), without its call: every pixel drawn passes here.
std::uint8_t RoundToByte(float x);

// Straight-alpha colour with channels 0..1, for mixing without rounding.
struct ColorF {
  float r = 0.0F;
  float g = 0.0F;
  float b = 0.0F;
  float a = 1.0F;

  // 0xRRGGBB as used in design notes, alpha separate.
  static ColorF Hex(std::uint32_t rgb, float alpha = 1.0F);
  static ColorF From(Color c);
  Color ToColor() const;
  ColorF WithAlpha(float alpha) const { return ColorF{r, g, b, alpha}; }
  // Towards white (amount > 0) or black (amount < 0), alpha kept.
  ColorF Lighter(float amount) const;
};

ColorF Mix(const ColorF& from, const ColorF& to, float t);

}  // namespace quarzel::art
