#pragma once

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The sign-in and registration overlay. The account forms arrive with the account
// service; until then the overlay says so and closes.
class LoginAndRegistrationScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  void OnCloseButtonClick();

 protected:
  void OnEnable() override;
};

}  // namespace quarzel
