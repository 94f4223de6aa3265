#pragma once

#include <memory>
#include <string>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"
#include "platform/engine/event.h"
#include "platform/engine/picture.h"

namespace quarzel {

class Engine;
class GameObject;

// The main menu: the signed-in state, the coin balance and the entries to every feature.
class MainScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnLoginButtonClick();
  void OnProfileButtonClick();
  void OnLeaderboardButtonClick();
  void OnHowToPlayButtonClick();
  void OnAboutUsButtonClick();
  void OnPlayOfflineButtonClick();
  void OnPlayMasterButtonClick();
  void OnPlayOnlineButtonClick();
  void OnSettingsButtonClick();
  void OnQuitButtonClick();
  void OnCoinButtonClick();
  void openPayout();
  void GotoVirelle();
  void OpenChat();

  void SetHUD();
  void UpdateCoin();
  // Asks for the signed-in player's picture; the login overlay puts the answer here.
  void FetchProfilePicture();
  void SetAvatar(PicturePtr picture);
  // The picture the avatar shows now.
  PicturePtr AvatarPicture() const;
  void DisplayErrorMessage(const std::string& text);
  void DisplaySuccessMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }

  bool CanPlayMultiplayer = true;
  std::weak_ptr<GameObject> profileButton;
  std::weak_ptr<GameObject> loginButton;
  std::weak_ptr<GameObject> leaderboardButton;
  std::weak_ptr<GameObject> payin;
  std::weak_ptr<GameObject> payout;
  std::weak_ptr<GameObject> Chat;
  std::weak_ptr<GameObject> Coins;
  std::weak_ptr<GameObject> IAP_panel;
  // The player's picture on the profile button (a DynamicImage).
  std::weak_ptr<GameObject> avatarImage;

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  // The online availability test: false (with the message or the login overlay) when
  // the entry may not be used.
  bool OnlineAvailable();
  void SetHUDState();
  // The row of round buttons stays centred when the chat button comes and goes.
  void CentreRoundButtons();
  MessagePanel messages;
};

}  // namespace quarzel
