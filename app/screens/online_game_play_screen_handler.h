#pragma once

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The frame over an online match: the room's table is drawn below it by the room
// scene. Becoming active hides the busy overlay and the banner.
class OnlineGamePlayScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);

 protected:
  void OnEnable() override;
};

}  // namespace quarzel
