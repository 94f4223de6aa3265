#pragma once

#include <memory>
#include <string>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"
#include "online/lobby/lobby_shell.h"

namespace quarzel {

class Engine;
class GameObject;
class RoomElement;

// The online lobby frame: the public room list, the notice shown while it is empty, the
// three create/join panels and the join confirmation. It is the lobby's shell: the rows
// and panels reach the wallet, the message panel and the banner through it.
class OnlineMultiplayerScreenHandler : public ScreenHandler, public LobbyShell {
 public:
  static constexpr const char* kPath = "Canvas/OnlineMultiplayerScreen";
  static constexpr const char* kContentPath =
      "Canvas/OnlineMultiplayerScreen/RoomsPanel/PublicRoomsList/Content";

  static GameObject& Build(Engine& engine, GameObject& canvas);
  // The row template of the room list: a row under `content`, or null without a lobby.
  static RoomElement* CreateRoomRow(GameObject& content);

  void OnBackButtonClick();
  void OnCreatePrivateRoomButtonClick();
  void OnJoinPrivateRoomButtonClick();
  void OnCreatePublicRoomButtonClick();
  void DisplayErrorMessage(const std::string& text);
  void DisplaySuccessMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }
  // Opens the confirmation before a private room is joined.
  void ConfirmPrivateJoin(const std::string& roomKey, int fee);

  // LobbyShell
  int Coins() const override;
  void SetMatchEntryFee(int fee) override;
  int StoredWinningPoints() const override;
  void StoreWinningPoints(int points) override;
  void ShowLobbyError(const std::string& text) override { DisplayErrorMessage(text); }
  void HideLobbyMessage() override { HideMessage(); }
  void ShowBannerAd() override;
  void ShowLoadingScreen() override;
  void ButtonSound() override { ScreenHandler::ButtonSound(); }

  std::weak_ptr<GameObject> createPrivateRoomPanel;
  std::weak_ptr<GameObject> createPublicRoomPanel;
  std::weak_ptr<GameObject> joinPrivateRoomPanel;
  std::weak_ptr<GameObject> publicRoomsContent;
  std::weak_ptr<GameObject> roomsMessageText;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  MessagePanel messages;
};

}  // namespace quarzel
