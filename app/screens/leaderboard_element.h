#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/cloud/cloud_records.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/picture.h"
#include "platform/engine/vector.h"

namespace quarzel {

class GameObject;
class DynamicImage;

// One leaderboard row: rank, picture, name, win percentage and earned coins. Pressing
// the row opens that player's profile through `onProfile`.
class LeaderboardElement : public Behaviour {
 public:
  static constexpr float kRowHeight = 90;
  static constexpr float kRowWidth = 620;
  // A picture read that keeps failing falls back to the default picture after this many.
  static constexpr int kMaxPictureAttempts = 3;
  // Names are other players' free text; longer ones are cut for display.
  static constexpr std::size_t kMaxShownNameLength = 40;

  // The text as stored, cut after `limit` code points with an ellipsis.
  static std::string ShownName(const std::string& username,
                               std::size_t limit = kMaxShownNameLength);

  // Builds a row named `name` under `parent`; `highlighted` gives it the accent ground
  // used for the signed-in player's own row.
  static LeaderboardElement& Create(GameObject& parent, const std::string& name, Vec2 at,
                                    bool highlighted);

  void LeaderboardElementSetup(const LeaderBoardUser& user, int rank);
  void FetchProfilePictureFromDataBase();
  void OnGetAvatarPictureComplete(PicturePtr picture, bool success);
  void OnProfileButtonClick();

  std::function<void(const std::string& userID)> onProfile;

  std::string userID;
  std::weak_ptr<GameObject> rankText;
  std::weak_ptr<GameObject> playerImage;
  std::weak_ptr<GameObject> userNameText;
  std::weak_ptr<GameObject> TotalAchievedCoins;
  std::weak_ptr<GameObject> winPercentageText;

  int PictureAttempts() const { return pictureAttempts; }

 private:
  DynamicImage* PlayerPicture() const;
  // Tells the answers of an earlier setup's picture read from the current one.
  int setupGeneration = 0;
  int pictureAttempts = 0;
};

}  // namespace quarzel
