#pragma once

#include <memory>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"

namespace quarzel {

class Engine;
class GameObject;

// The frame over an online match: the room, its players (the master client marked) and the
// leave button, whose confirmation leaves the room and goes back to the main menu once the
// service has confirmed it. Becoming active hides the busy overlay and the banner.
class OnlineGamePlayScreenHandler : public ScreenHandler {
 public:
  static constexpr int kShownPlayers = 4;

  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnLeaveGameButtonClick();
  void OnYesButtonClick();
  void OnNoButtonClick();
  void DisplayConnectionLostMessage(const std::string& text);
  MessagePanel& Messages() { return messages; }

  std::weak_ptr<GameObject> LeaveGamePanel;
  std::weak_ptr<GameObject> roomNameText;
  std::weak_ptr<GameObject> playersText;
  std::weak_ptr<GameObject> statusText;
  std::weak_ptr<GameObject> playerNames[kShownPlayers];

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  Routine LeaveSequence();
  bool leaving = false;
  bool wasInRoom = false;
  MessagePanel messages;
};

}  // namespace quarzel
