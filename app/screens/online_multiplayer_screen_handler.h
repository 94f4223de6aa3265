#pragma once

#include <memory>
#include <string>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"

namespace quarzel {

class Engine;
class GameObject;

// The online lobby frame: the public room list, the notice shown while it is empty, and
// the three create/join panels.
class OnlineMultiplayerScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnBackButtonClick();
  void OnCreatePrivateRoomButtonClick();
  void OnJoinPrivateRoomButtonClick();
  void OnCreatePublicRoomButtonClick();
  void DisplayErrorMessage(const std::string& text);
  void DisplaySuccessMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }

  std::weak_ptr<GameObject> createPrivateRoomPanel;
  std::weak_ptr<GameObject> createPublicRoomPanel;
  std::weak_ptr<GameObject> joinPrivateRoomPanel;
  std::weak_ptr<GameObject> publicRoomsContent;
  std::weak_ptr<GameObject> roomsMessageText;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  static GameObject& RoomPanel(GameObject& root, OnlineMultiplayerScreenHandler& h,
                               const std::string& name, const std::string& title,
                               const std::string& body);
  MessagePanel messages;
};

}  // namespace quarzel
