#pragma once

#include <string>

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The start-up splash: its footer carries the current year; it hands over to the main
// menu after 3 seconds.
class SplashScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  // The footer for a four-digit year.
  static std::string FooterText(int year);
  static int CurrentYear();

 protected:
  void Start() override;
};

}  // namespace quarzel
