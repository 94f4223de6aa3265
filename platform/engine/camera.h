#pragma once

#include <optional>

#include "platform/engine/behaviour.h"
#include "platform/engine/vector.h"

namespace quarzel {

// A perspective camera looking along +z at the world. At its home depth (z = 0)
// with the field of view at 60 degrees one world unit on the plane z = 0 is one
// canvas pixel; moving back (z more negative) or widening the field of view shows more.
class Camera : public Behaviour {
 public:
  // Distance from the eye to the plane z = 0 when the camera's z is 0.
  static constexpr float kBaseDistance = 1108.5125F;  // 640 / tan(30 degrees)

  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 1;

  // World point to canvas pixels (y up); empty when the point is behind the eye.
  std::optional<Vec2> WorldToScreen(Vec3 world) const;
  // Canvas point to the world point on the plane z = planeZ.
  Vec3 ScreenToWorld(Vec2 screen, float planeZ = 0) const;
  // Canvas pixels per world unit at depth z.
  float PixelsPerUnit(float z = 0) const;
};

}  // namespace quarzel
