#include "platform/engine/camera.h"

#include <cmath>
#include <numbers>

#include "platform/engine/canvas.h"
#include "platform/engine/game_object.h"

namespace quarzel {
namespace {

float FocalLength(float fieldOfView) {
  const float half = fieldOfView * std::numbers::pi_v<float> / 360.0F;
  return (Canvas::kReferenceHeight / 2) / std::tan(half);
}

}  // namespace

float Camera::PixelsPerUnit(float z) const {
  const Vec3 eye = Object().Position();
  const float depth = z - (eye.z - kBaseDistance);
  if (depth <= nearClip)
    return 0;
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
