#pragma once

#include <functional>
#include <vector>

namespace quarzel::art {

struct Point {
  float x = 0.0F;
  float y = 0.0F;
};

struct Box {
  float left = 0.0F;
  float top = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;
};

// A filled region given by its signed distance in pixels (negative inside) and a box
// that holds it. Coordinates are pixels, y down; angles are degrees clockwise from
// twelve o'clock. Distances need only be exact near the edge, which is where the
// antialiasing reads them.
struct Shape {
  std::function<float(float x, float y)> distance;
  Box bounds;

  static Shape Circle(Point centre, float radius);
  static Shape Ellipse(Point centre, float radiusX, float radiusY);
  static Shape RoundedRect(Box box, float cornerRadius);
  // A stroke from a to b with round ends.
  static Shape Line(Point a, Point b, float width);
  // A ring-shaped stroke of the circle (centre, radius) from `startDegrees`, clockwise by
  // `sweepDegrees`, with round ends; a sweep of 360 or more is the whole ring.
  static Shape Arc(Point centre, float radius, float startDegrees, float sweepDegrees, float width);
  // A pie slice of the disc (centre, radius) from `startDegrees`, clockwise by
  // `sweepDegrees`, with straight sides; 360 or more is the whole disc.
  static Shape Sector(Point centre, float radius, float startDegrees, float sweepDegrees);
  // Any simple polygon, convex or not, points in order.
  static Shape Polygon(std::vector<Point> points);
  // A star of `tips` points between the two radii, the first tip straight up.
  static Shape Star(Point centre, float outerRadius, float innerRadius, int tips);
  static Shape Heart(Point centre, float size);

  Shape Union(const Shape& other) const;
  Shape Intersect(const Shape& other) const;
  Shape Subtract(const Shape& other) const;
  // The band of `width` around the edge.
  Shape Outline(float width) const;
  // Grows (positive) or shrinks the region.
  Shape Offset(float amount) const;
  Shape Translate(float dx, float dy) const;
};

}  // namespace quarzel::art
