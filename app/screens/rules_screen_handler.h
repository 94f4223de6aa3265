#pragma once

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// How to play, as an overlay with a scrolling text.
class RulesScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  static const char* RulesText();
  void OnCloseButtonClick();
};

}  // namespace quarzel
