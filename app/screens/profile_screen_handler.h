#pragma once

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The player's own profile, filled from the stored profile cache.
class ProfileScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  void SetProfileFromCache();
  void OnCloseButtonClick();
  void OnSignOutButtonClick();

 protected:
  void OnEnable() override;
};

}  // namespace quarzel
