#include "engine/presentation/art/color_f.h"

#include <algorithm>
#include <cmath>

namespace quarzel::art {

namespace {
std::uint8_t ToByte(float v) {
  return RoundToByte(std::clamp(v, 0.0F, 1.0F) * 255.0F);
}
}  // namespace

std::uint8_t RoundToByte(float x) {
  x = std::clamp(x, 0.0F, 255.0F);
  if (!(x >= 0.0F))
    return static_cast<std::uint8_t>(std::lround(x));  // NaN, as lround has it
  // The fraction x - trunc(x) is exact for 0 <= x <= 255.
  const int whole = static_cast<int>(x);
  return static_cast<std::uint8_t>(whole + (x - static_cast<float>(whole) >= 0.5F ? 1 : 0));
}

ColorF ColorF::Hex(std::uint32_t rgb, float alpha) {
  return ColorF{static_cast<float>((rgb >> 16U) & 0xFFU) / 255.0F,
                static_cast<float>((rgb >> 8U) & 0xFFU) / 255.0F,
                static_cast<float>(rgb & 0xFFU) / 255.0F, alpha};
}

ColorF ColorF::From(Color c) {
  return ColorF{static_cast<float>(c.r) / 255.0F, static_cast<float>(c.g) / 255.0F,
                static_cast<float>(c.b) / 255.0F, static_cast<float>(c.a) / 255.0F};
}

Color ColorF::ToColor() const {
  return Color{ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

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
