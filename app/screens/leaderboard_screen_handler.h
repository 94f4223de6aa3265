#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"
#include "app/ui/profile_card.h"
#include "backend/cloud/cloud_records.h"
#include "backend/cloud/cloud_results.h"
#include "platform/engine/picture.h"

namespace quarzel {

class Engine;
class GameObject;
class LeaderboardElement;

// Ranks every player by win percentage: the first rows of the list, the signed-in
// player's own row pinned below it wherever they rank, and any listed player's profile.
class LeaderboardScreenHandler : public ScreenHandler {
 public:
  static constexpr float kRowHeight = 90;
  static constexpr int kMaxRows = 50;
  static constexpr float kMaxContentHeight = kRowHeight * kMaxRows;
  // GetUsers attempts per activation before the screen gives up and says so.
  static constexpr int kMaxGetUsersAttempts = 5;

  static constexpr const char* kNoConnection = "Internet connection interrupted";
  static constexpr const char* kProfileError = "Error, try again";
  static constexpr const char* kLoadFailed = "The leaderboard could not be read, try again later";

  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnGetUsersComplete(std::vector<LeaderBoardUser> userList, GetUsersResult result);
  void OnBackButtonClick();
  void FetchUserProfile(const std::string& userID);
  void OnGetProfileComplete(const User& user, ReadUserResult result);
  void SetUserProfile(const User& user);
  void OnGetAvatarPictureComplete(const PicturePtr& picture, AvatarResult result);
  void OnCloseButtonClick();
  void OnAvatarButtonClick();
  void OnCloseAvatarPanelButtonClick();
  void DisplayErrorMessage(const std::string& text);
  void DisplaySuccessMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }

  std::weak_ptr<GameObject> loadingImage;
  std::weak_ptr<GameObject> myInfo;
  std::weak_ptr<GameObject> Content;
  std::vector<std::weak_ptr<GameObject>> tempLeaderboardElementList;

  std::weak_ptr<GameObject> ProfilePanel;
  PicturePtr defaultAvatarTexture;
  // The figures, the picture button and the enlarged picture, shared with the profile overlay.
  ui::ProfileCard profileCard;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void RequestUsers();
  void ShowNotice(const std::string& text);
  void SetProfilePictures(const PicturePtr& picture);

  MessagePanel messages;
  std::weak_ptr<GameObject> notice;
  // Answers of an earlier activation's request are dropped.
  int loadGeneration = 0;
  int getUsersAttempts = 0;
  // The player whose profile is being read; answers for anyone else are dropped.
  std::string profileUserID;
  // Whether that is the signed-in player, whose profile alone shows an e-mail address.
  bool profileIsOwn = false;
};

}  // namespace quarzel
