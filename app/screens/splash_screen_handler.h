#pragma once

#include <string>

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The start-up splash: its footer carries the current year; it hands over to the main
// menu after 3 seconds, its bar filling as that time passes.
class SplashScreenHandler : public ScreenHandler {
 public:
  static constexpr double kStaySeconds = 3.0;

  static GameObject& Build(Engine& engine, GameObject& canvas);
  // The footer for a four-digit year.
  static std::string FooterText(int year);
  static int CurrentYear();
  // How much of the way to the menu is done, 0 to 1.
  float Progress() const;

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  double started = 0;
};

}  // namespace quarzel
