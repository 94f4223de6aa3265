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
  const auto halfTan = [](float degrees) {
    return std::tan(degrees * std::numbers::pi_v<float> / 360.0F);
  };
  const float s = halfTan(camera->fieldOfView) / halfTan(kReferenceFieldOfView);
  GetTransform().localScale = Vec3{s, s, 1};
}

}  // namespace quarzel
