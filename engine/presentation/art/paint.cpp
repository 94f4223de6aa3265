/*
 * Wraps each kind of fill in a function from pixel position to colour, which Paint::At calls for
 * each lookup.
 */
#include "engine/presentation/art/paint.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quarzel::art {

Paint::Paint(const ColorF& solid) : colorAt([solid](float, float) { return solid; }) {}

Paint Paint::Linear(Point from, const ColorF& fromColor, Point to, const ColorF& toColor) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  // Keeps the division finite when both points coincide; t is then 0 and the paint is plain
  // `fromColor`. Otherwise t is the position along the line, and Mix holds the end colours beyond
  // it.
  const float lengthSquared = std::max(dx * dx + dy * dy, 1e-6F);
  return Paint([=](float x, float y) {
    const float t = ((x - from.x) * dx + (y - from.y) * dy) / lengthSquared;
    return Mix(fromColor, toColor, t);
  });
}

Paint Paint::Radial(Point centre, float radius, const ColorF& inner, const ColorF& outer) {
  const float r = std::max(radius, 1e-3F);
  return Paint([=](float x, float y) {
    const float t =
        std::sqrt((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y)) / r;
    return Mix(inner, outer, t);
  });
}

Paint Paint::Custom(std::function<ColorF(float x, float y)> colorAt) {
  return Paint(std::move(colorAt));
}

}  // namespace quarzel::art
