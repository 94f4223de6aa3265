#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/vector.h"

namespace quarzel {

class Camera;
class GameObject;

// One-finger drag (or a mouse drag that did not start on a screen control) pans the
// table camera: the table follows the pointer, x clamped to -40..760, y to 140..940.
class CameraMovement : public Behaviour {
 public:
  static constexpr float kMinX = -40;
  static constexpr float kMaxX = 760;
  static constexpr float kMinY = 140;
  static constexpr float kMaxY = 940;
  // The pan by one frame's movement (dx, dy) in screen pixels.
  static void Pan(GameObject& camera, float dx, float dy);

 protected:
  void Update() override;
  // Drags arrive as input, which brings frames of its own.
  bool NeedsFrames() const override { return tracking; }

 private:
  bool tracking = false;
  int trackedId = 0;
  Vec2 last;
};

// Two-finger pinch (or ctrl + mouse wheel on a desktop) zooms by the field of view,
// kept within MinZoom..MaxZoom.
class PinchZoom : public Behaviour {
 public:
  static constexpr float MinZoom = 60;
  static constexpr float MaxZoom = 100;
  Camera* targetCamera = nullptr;
  // The field of view for a pinch from startDistance to distance.
  static float ZoomedFieldOfView(float startFieldOfView, float startDistance, float distance);

 protected:
  void Update() override;
  bool NeedsFrames() const override { return startDistance > 0; }

 private:
  float startDistance = 0;
  float startFieldOfView = 0;
};

}  // namespace quarzel
