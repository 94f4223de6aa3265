/*
 * Turns touch, mouse and wheel input into movement of the table camera: one pointer shifts its
 * position, while two touches, or ctrl with the wheel, change its field of view. Drag and pinch
 * keep state between frames; the first frame of each only records a reference, and the end of the
 * gesture drops it, so the next one starts without a jump. The drag stands aside while two touches
 * are down, so a pinch does not pan as well.
 */
#include "engine/presentation/camera_gestures.h"

#include <algorithm>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel {

// The camera moves against the pointer, so the table seems to follow it. From x 750, a dx of -30
// gives 780, held at 760.
void CameraMovement::Pan(GameObject& camera, float dx, float dy) {
  Vec3 p = camera.transform.localPosition;
  p.x = std::clamp(p.x - dx, kMinX, kMaxX);
  p.y = std::clamp(p.y - dy, kMinY, kMaxY);
  camera.transform.localPosition = p;
}

void CameraMovement::Update() {
  const InputState& input = GetEngine().Input();
  if (input.touches.size() >= 2) {
    tracking = false;  // a pinch, not a drag
    return;
  }
  // A press that began on a screen control (a tile button, the pause button) is not a drag.
  bool down = false;
  int id = 0;
  Vec2 at;
  if (!input.pressStartedOnControl) {
    if (!input.touches.empty()) {
      down = true;
      id = input.touches.front().id;
      at = input.touches.front().position;
    } else if (input.mouseHeld) {
      down = true;
      at = input.mousePosition;
    }
  }
  if (!down) {
    tracking = false;
    return;
  }
  // A new press, or another finger becoming the first touch, only sets the reference point;
  // measuring from the old finger would jerk the table.
  if (!tracking || trackedId != id) {
    tracking = true;
    trackedId = id;
    last = at;
    return;
  }
  const Vec2 delta = at - last;
  last = at;
  if (delta.x != 0 || delta.y != 0)
    Pan(Object(), delta.x, delta.y);
}

float PinchZoom::ZoomedFieldOfView(float startFov, float startDist, float distance) {
  if (distance <= 0)
    return startFov;
  const float f = startFov * startDist / distance;
  // From 80, spreading from 100 to 200 gives 40, held at 60; closing from 100 to 50 gives 160,
  // held at 100.
  return distance > startDist ? std::max(f, MinZoom) : std::min(f, MaxZoom);
}

void PinchZoom::Update() {
  if (targetCamera == nullptr)
    return;
  const InputState& input = GetEngine().Input();
  if (input.ctrlHeld && input.wheelDelta != 0) {
    // Wheel up zooms in, as spreading the fingers does.
    const float f = targetCamera->fieldOfView - input.wheelDelta * 4.0F;
    targetCamera->fieldOfView = std::clamp(f, MinZoom, MaxZoom);
  }
  if (input.touches.size() < 2) {
    startDistance = 0;
    startFieldOfView = 0;
    return;
  }
  const float d = (input.touches[0].position - input.touches[1].position).Length();
  // Zero means no pinch is measured yet. Later frames scale from this first distance, not from the
  // previous frame, so rounding does not build up.
  if (startDistance == 0) {
    startDistance = d;
    startFieldOfView = targetCamera->fieldOfView;
    return;
  }
  targetCamera->fieldOfView = ZoomedFieldOfView(startFieldOfView, startDistance, d);
}

}  // namespace quarzel
