#pragma once

#include <string>

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// The about overlay: outward links and the share button.
class AboutUsScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  void OnCloseButtonClick();
  void OnPrivacyPolicyButtonClick();
  void OnMoreGamesButtonClick();
  void OnShareButtonClick();

 protected:
  void OnEnable() override;

 private:
  void Notice(const std::string& text);
  void OpenLink(const std::string& url);
};

}  // namespace quarzel
