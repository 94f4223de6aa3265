#pragma once

#include <string>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"

namespace quarzel {

class Engine;
class GameObject;

// The leaderboard frame. The ranking itself is read from the cloud by the leaderboard
// service; without a connection the screen says so.
class LeaderboardScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);
  void OnBackButtonClick();
  void DisplayErrorMessage(const std::string& text);
  void DisplaySuccessMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }

 protected:
  void OnEnable() override;

 private:
  MessagePanel messages;
};

}  // namespace quarzel
