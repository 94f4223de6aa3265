/*
 * Describes shapes as signed distance functions, in pixels, negative inside and positive outside,
 * each paired with a bounding box. Basic shapes build their function from captured numbers; the
 * combining methods copy the functions of their operands into a new one, so a result does not
 * depend on the shapes it came from. A chain such as circle, intersect, offset therefore runs as
 * nested calls for every point asked about. Angles are in degrees, 0 pointing up and growing
 * clockwise, with y down.
 */
#include "engine/presentation/art/shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quarzel::art {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

Box Grow(Box b, float by) {
  return Box{b.left - by, b.top - by, b.right + by, b.bottom + by};
}

Box UnionBox(const Box& a, const Box& b) {
  return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
             std::max(a.bottom, b.bottom)};
}

// Boxes that do not overlap come out inverted: 0..10 with 20..30 gives left 20 and right 10, to be
// read as empty.
Box IntersectBox(const Box& a, const Box& b) {
  return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
}

}  // namespace

Shape Shape::Circle(Point c, float r) {
  return Shape{[c, r](float x, float y) { return Length(x - c.x, y - c.y) - r; },
               Box{c.x - r, c.y - r, c.x + r, c.y + r}};
}

Shape Shape::Ellipse(Point c, float rx, float ry) {
  return Shape{[c, rx, ry](float x, float y) {
                 const float px = (x - c.x) / rx;
                 const float py = (y - c.y) / ry;
                 // k0 is 1 on the edge, and k1 / k0 is how fast it changes per pixel, so the
                 // quotient below estimates the distance. With rx 16, a point 20 to the right has
                 // k0 1.25 and k1 0.078, giving 4. Both radii must be non-zero.
                 const float k0 = Length(px, py);
                 const float k1 = Length(px / rx, py / ry);
                 if (k1 < 1e-6F) {
                   return -std::min(rx, ry);
                 }
                 return k0 * (k0 - 1.0F) / k1;
               },
               Box{c.x - rx, c.y - ry, c.x + rx, c.y + ry}};
}

Shape Shape::RoundedRect(Box b, float radius) {
  const float cx = (b.left + b.right) * 0.5F;
  const float cy = (b.top + b.bottom) * 0.5F;
  const float hx = (b.right - b.left) * 0.5F;
  const float hy = (b.bottom - b.top) * 0.5F;
  // A corner cannot exceed half the shorter side: a 40 by 20 box asked for 15 gets 10. The box
  // must not be inverted, since std::clamp needs an upper limit of at least 0 here.
  const float r = std::clamp(radius, 0.0F, std::min(hx, hy));
  return Shape{[=](float x, float y) {
                 const float qx = std::fabs(x - cx) - hx + r;
                 const float qy = std::fabs(y - cy) - hy + r;
                 // The first term measures from the core, the box shrunk by r, which rounds the
                 // corners. The second takes over inside the core, where both q are negative and
                 // the first is 0.
                 return Length(std::max(qx, 0.0F), std::max(qy, 0.0F)) +
                        std::min(std::max(qx, qy), 0.0F) - r;
               },
               b};
}

Shape Shape::Line(Point a, Point b, float width) {
  const float half = width * 0.5F;
  return Shape{
      [=](float x, float y) {
        const float px = x - a.x;
        const float py = y - a.y;
        const float bx = b.x - a.x;
        const float by = b.y - a.y;
        const float lengthSquared = bx * bx + by * by;
        // Clamping t to the segment rounds the ends, which reach half a width past `a` and `b`.
        // Coinciding points skip the division and give a dot.
        const float t =
            lengthSquared > 0 ? std::clamp((px * bx + py * by) / lengthSquared, 0.0F, 1.0F) : 0.0F;
        return Length(px - bx * t, py - by * t) - half;
      },
      Grow(Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
           half)};
}

Shape Shape::Arc(Point c, float radius, float startDegrees, float sweepDegrees, float width) {
  const float half = width * 0.5F;
  const Box bounds = Grow(Box{c.x - radius, c.y - radius, c.x + radius, c.y + radius}, half);
  // A ring has no ends. Past 360 degrees sinHalf would also turn negative, and the end test below
  // would open a gap.
  if (sweepDegrees >= 360.0F) {
    return Shape{
        [=](float x, float y) { return std::fabs(Length(x - c.x, y - c.y) - radius) - half; },
        bounds};
  }
  const float sweep = std::max(sweepDegrees, 0.0F) * kPi / 180.0F;
  const float middle = startDegrees * kPi / 180.0F + sweep * 0.5F;
  // Direction of the middle of the arc in y-down pixels, and its perpendicular.
  const float mx = std::sin(middle);
  const float my = -std::cos(middle);
  const float sinHalf = std::sin(sweep * 0.5F);
  const float cosHalf = std::cos(sweep * 0.5F);
  return Shape{[=](float x, float y) {
                 const float dx = x - c.x;
                 const float dy = y - c.y;
                 // Local frame: v along the middle, u across it (symmetric).
                 const float v = dx * mx + dy * my;
                 const float u = std::fabs(dx * -my + dy * mx);
                 // True beyond the arc's end: the nearest point is then that end, which gives a
                 // round cap. Otherwise it is on the circle itself.
                 if (cosHalf * u > sinHalf * v) {
                   return Length(u - sinHalf * radius, v - cosHalf * radius) - half;
                 }
                 return std::fabs(Length(u, v) - radius) - half;
               },
               bounds};
}

Shape Shape::Sector(Point c, float radius, float startDegrees, float sweepDegrees) {
  const Box bounds{c.x - radius, c.y - radius, c.x + radius, c.y + radius};
  if (sweepDegrees >= 360.0F) {
    return Circle(c, radius);
  }
  const float sweep = std::max(sweepDegrees, 0.0F) * kPi / 180.0F;
  const float middle = startDegrees * kPi / 180.0F + sweep * 0.5F;
  const float mx = std::sin(middle);
  const float my = -std::cos(middle);
  const float sinHalf = std::sin(sweep * 0.5F);
  const float cosHalf = std::cos(sweep * 0.5F);
  return Shape{[=](float x, float y) {
                 const float dx = x - c.x;
                 const float dy = y - c.y;
                 const float v = dx * mx + dy * my;
                 const float u = std::fabs(dx * -my + dy * mx);
                 const float toCircle = Length(u, v) - radius;
                 const float along = std::clamp(u * sinHalf + v * cosHalf, 0.0F, radius);
                 const float toSide = Length(u - sinHalf * along, v - cosHalf * along);
                 const float side = cosHalf * u - sinHalf * v;
                 // With a 90 degree sweep and radius 20, a point 10 along the middle is 10 from
                 // the circle and 7.07 from a side; the larger of -10 and -7.07 is the distance to
                 // the nearest edge.
                 return std::max(toCircle, side > 0 ? toSide : -toSide);
               },
               bounds};
}

Shape Shape::Polygon(std::vector<Point> points) {
  Box bounds{1e9F, 1e9F, -1e9F, -1e9F};
  // The box has to be complete before `points` is moved into the function below.
  for (const auto& p : points) {
    bounds = UnionBox(bounds, Box{p.x, p.y, p.x, p.y});
  }
  return Shape{
      [points = std::move(points)](float x, float y) {
        const std::size_t n = points.size();
        if (n < 3) {
          return 1e9F;
        }
        float best = (x - points[0].x) * (x - points[0].x) + (y - points[0].y) * (y - points[0].y);
        bool inside = false;
        // `j` trails `i`, so the first edge is the closing one. Distances stay squared until the
        // end, which needs one root.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
          const float ex = points[j].x - points[i].x;
          const float ey = points[j].y - points[i].y;
          const float wx = x - points[i].x;
          const float wy = y - points[i].y;
          const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0F, 1.0F);
          const float bx = wx - ex * t;
          const float by = wy - ey * t;
          best = std::min(best, bx * bx + by * by);
          // Crossing count for inside/outside.
          const bool c1 = y >= points[i].y;
          const bool c2 = y < points[j].y;
          const bool c3 = ex * wy > ey * wx;
          // Each edge that crosses the point's row on one side of it flips `inside`. One end
          // compares with >= and the other with <, so a corner on the row is not counted twice.
          // Either winding order works.
          if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
            inside = !inside;
          }
        }
        return (inside ? -1.0F : 1.0F) * std::sqrt(best);
      },
      bounds};
}

Shape Shape::Star(Point c, float outer, float inner, int tips) {
  std::vector<Point> points;
  // Corners alternate outer and inner from straight up: 5 tips give 10 corners, 36 degrees apart.
  // Fewer than 2 tips count as 2.
  const int corners = std::max(tips, 2) * 2;
  for (int i = 0; i < corners; ++i) {
    const float angle = static_cast<float>(i) * 2.0F * kPi / static_cast<float>(corners);
    const float r = (i % 2 == 0) ? outer : inner;
    points.push_back(Point{c.x + r * std::sin(angle), c.y - r * std::cos(angle)});
  }
  return Polygon(std::move(points));
}

Shape Shape::Heart(Point c, float size) {
  // Two lobes over a point: a classic heart, `size` wide.
  const float r = size * 0.27F;
  const Shape left = Circle(Point{c.x - size * 0.22F, c.y - size * 0.12F}, r);
  const Shape right = Circle(Point{c.x + size * 0.22F, c.y - size * 0.12F}, r);
  const Shape point =
      Polygon({Point{c.x - size * 0.47F, c.y - size * 0.04F},
               Point{c.x + size * 0.47F, c.y - size * 0.04F}, Point{c.x, c.y + size * 0.46F}});
  return left.Union(right).Union(point);
}

Shape Shape::Union(const Shape& other) const {
  return Shape{
      [a = distance, b = other.distance](float x, float y) { return std::min(a(x, y), b(x, y)); },
      UnionBox(bounds, other.bounds)};
}

Shape Shape::Intersect(const Shape& other) const {
  return Shape{
      [a = distance, b = other.distance](float x, float y) { return std::max(a(x, y), b(x, y)); },
      IntersectBox(bounds, other.bounds)};
}

// Negating the other distance swaps its inside and outside. Cutting cannot enlarge the shape, so
// its box is kept.
Shape Shape::Subtract(const Shape& other) const {
  return Shape{
      [a = distance, b = other.distance](float x, float y) { return std::max(a(x, y), -b(x, y)); },
      bounds};
}

// The old edge becomes the middle of a band, with half the width on each side, and the inside
// turns hollow.
Shape Shape::Outline(float width) const {
  const float half = width * 0.5F;
  return Shape{[a = distance, half](float x, float y) { return std::fabs(a(x, y)) - half; },
               Grow(bounds, half)};
}

// A positive amount grows the shape, a negative one shrinks it; the box then stays as it is,
// larger than needed.
Shape Shape::Offset(float amount) const {
  return Shape{[a = distance, amount](float x, float y) { return a(x, y) - amount; },
               Grow(bounds, std::max(amount, 0.0F))};
}

// Samples the original at the point moved back by the same step.
Shape Shape::Translate(float dx, float dy) const {
  return Shape{[a = distance, dx, dy](float x, float y) { return a(x - dx, y - dy); },
               Box{bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy}};
}

}  // namespace quarzel::art
