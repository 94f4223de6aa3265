/*
 * Scales its object by the parent camera's field of view, doing nothing when the parent is missing
 * or has no Camera.
 */
#include "engine/presentation/screen_fixed_parent.h"

#include <cmath>
#include <numbers>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"

namespace quarzel {

void ScreenFixedParent::LateUpdate() {
  const GameObject* parent = Object().Parent();
  const auto* camera = parent != nullptr ? parent->GetComponent<Camera>() : nullptr;
  if (camera == nullptr)
    return;
  // NaN equals nothing, so the first run always works out the scale.
  if (camera->fieldOfView != scaledFor) {
    const auto halfTan = [](float degrees) {
      return std::tan(degrees * std::numbers::pi_v<float> / 360.0F);
    };
    // Dividing by 360 halves the angle as well as converting it: at 90 degrees, tan 45 over tan 30
    // gives about 1.73.
    scale = halfTan(camera->fieldOfView) / halfTan(kReferenceFieldOfView);
    scaledFor = camera->fieldOfView;
  }
  GetTransform().localScale = Vec3{scale, scale, 1};
}

}  // namespace quarzel
