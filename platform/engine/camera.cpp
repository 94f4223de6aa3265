/*
 * Converts between world points and canvas pixels by one scale, focal length over depth, applied
 * about the canvas centre. Depth is measured from an eye kBaseDistance behind the camera's z. Of
 * the object's transform only the position is used.
 */
#include "platform/engine/camera.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/engine/canvas.h"
#include "platform/engine/game_object.h"

namespace quarzel {
namespace {

float FocalLength(float fieldOfView) {
  // Asked several times a frame for a field of view that seldom changes.
  thread_local float lastFieldOfView = std::numeric_limits<float>::quiet_NaN();
  thread_local float lastLength = 0;
  // NaN equals nothing, so the first call on each thread computes the length. At 60 degrees it is
  // 640 / tan(30 degrees), about 1108.5.
  if (fieldOfView != lastFieldOfView) {
    const float half = fieldOfView * std::numbers::pi_v<float> / 360.0F;
    lastLength = (Canvas::kReferenceHeight / 2) / std::tan(half);
    lastFieldOfView = fieldOfView;
  }
  return lastLength;
}

}  // namespace

float Camera::PixelsPerUnit(float z) const {
  const Vec3 eye = Object().Position();
  const float depth = z - (eye.z - kBaseDistance);
  if (depth <= nearClip)
    return 0;
  // With that field of view, a camera at z = -1108.5125 sees the plane z = 0 at twice the base
  // depth, giving a scale of 0.5.
  return FocalLength(fieldOfView) / depth;
}

std::optional<Vec2> Camera::WorldToScreen(Vec3 world) const {
  const Vec3 eye = Object().Position();
  const float depth = world.z - (eye.z - kBaseDistance);
  if (depth <= nearClip)
    return std::nullopt;
  const float s = FocalLength(fieldOfView) / depth;
  return Vec2{Canvas::kReferenceWidth / 2 + (world.x - eye.x) * s,
              Canvas::kReferenceHeight / 2 + (world.y - eye.y) * s};
}

Vec3 Camera::ScreenToWorld(Vec2 screen, float planeZ) const {
  const Vec3 eye = Object().Position();
  const float depth = planeZ - (eye.z - kBaseDistance);
  const float s = FocalLength(fieldOfView) / depth;
  return Vec3{eye.x + (screen.x - Canvas::kReferenceWidth / 2) / s,
              eye.y + (screen.y - Canvas::kReferenceHeight / 2) / s, planeZ};
}

}  // namespace quarzel
