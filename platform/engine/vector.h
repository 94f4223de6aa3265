/*
 * Supplies small float vectors passed by value, linear interpolation, and a rectangle for hit
 * tests and clipping.
 */
#pragma once

#include <cmath>

namespace quarzel {

struct Vec2 {
  float x = 0;
  float y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(const Vec2&, const Vec2&) = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;

  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(const Vec3&, const Vec3&) = default;
  Vec2 XY() const { return {x, y}; }
  // t is not clamped, so an eased value above 1 overshoots: from 2 to 10 at 1.25 gives 12.
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Screen-space rectangle in canvas pixels, y up.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  // All four edges count as inside, so a point on the border shared by two rectangles is in both.
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  Rect Intersect(const Rect& o) const;
};

// Rectangles that do not overlap give a zero size, not a negative one: spans 0 to 10 and 15 to 20
// give x 15, width 0.
inline Rect Rect::Intersect(const Rect& o) const {
  const float x0 = std::fmax(x, o.x);
  const float y0 = std::fmax(y, o.y);
  const float x1 = std::fmin(x + width, o.x + o.width);
  const float y1 = std::fmin(y + height, o.y + o.height);
  return Rect{x0, y0, std::fmax(0.0F, x1 - x0), std::fmax(0.0F, y1 - y0)};
}

}  // namespace quarzel
