#pragma once

#include <functional>

#include "engine/presentation/art/color_f.h"
#include "engine/presentation/art/shape.h"

namespace quarzel::art {

// The colour a fill lays at each pixel.
class Paint {
 public:
  // Implicit on purpose: a colour is the commonest paint.
  Paint(const ColorF& solid);
  static Paint Linear(Point from, const ColorF& fromColor, Point to, const ColorF& toColor);
  static Paint Radial(Point centre, float radius, const ColorF& inner, const ColorF& outer);
  static Paint Custom(std::function<ColorF(float x, float y)> colorAt);

  ColorF At(float x, float y) const { return colorAt(x, y); }

 private:
  explicit Paint(std::function<ColorF(float, float)> fn) : colorAt(std::move(fn)) {}
  std::function<ColorF(float, float)> colorAt;
};

}  // namespace quarzel::art
