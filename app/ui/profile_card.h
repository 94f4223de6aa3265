#pragma once

#include <memory>
#include <string>

#include "platform/engine/picture.h"
#include "platform/engine/vector.h"

namespace quarzel {

class Animator;
class Button;
class DynamicImage;
class GameObject;

namespace ui {

// Wins as a whole percentage of games played, halves to the even neighbour (12.5 -> 12,
// 37.5 -> 38); 0 when no game was played.
int WinPercentage(int wins, int gamesPlayed);
// The percentage followed by "%" ("0%" for no games), as the profile panels show it.
std::string WinPercentageText(int wins, int gamesPlayed);

// The four figures a profile shows, with the losses and the percentage derived from them.
struct ProfileFigures {
  std::string username;
  std::string email;  // empty for another player's profile: the address is theirs
  int totalGamesPlayed = 0;
  int wins = 0;
};

// Where the card goes inside its panel; the enlarged picture always covers the screen.
struct ProfileCardOptions {
  Vec2 pictureAt{0, 250};
  float pictureSide = 200;
  // Top of the block of figures below the picture.
  float figuresTop = 110;
  float width = 560;
  float enlargedSide = 600;
};

// The profile figures block, the picture button and the enlarged-picture panel, as the
// profile overlay and the leaderboard's profile panel both show them. The handles stay
// valid for as long as the objects live.
struct ProfileCard {
  std::weak_ptr<GameObject> usernameText;
  std::weak_ptr<GameObject> emailText;
  std::weak_ptr<GameObject> totalGamesPlayedText;
  std::weak_ptr<GameObject> winsText;
  std::weak_ptr<GameObject> lossesText;
  std::weak_ptr<GameObject> winPercentageText;
  // The picture on the card (a DynamicImage), pressed through avatarButton.
  std::weak_ptr<GameObject> profileAvatarImage;
  std::weak_ptr<GameObject> avatarButton;
  // Always active; its Animator plays "forward" (opens) and "backward" (closes).
  std::weak_ptr<GameObject> avatarPictureAnimator;
  // The enlarged picture (a DynamicImage) and the button that closes it.
  std::weak_ptr<GameObject> avatarImage;
  std::weak_ptr<GameObject> closeAvatarPanelButton;
  // Where the name stands above its e-mail line; without one it stands in the line's
  // middle, so no gap is left where the line would be.
  float usernameY = 0;
  float emailY = 0;

  // User name in upper case, e-mail as given (no e-mail line without one), the counts,
  // losses and percentage.
  void SetFigures(const ProfileFigures& figures) const;
  // Puts the picture on the card and on the enlarged panel; null or empty shows white.
  void SetPicture(const PicturePtr& picture) const;
  PicturePtr Picture() const;
  // "forward" after resetting "backward", and the reverse.
  void OpenEnlargedPicture() const;
  void CloseEnlargedPicture() const;
  bool EnlargedPictureOpen() const;
  // Closed at once, without the animation (a panel that is shown again starts closed).
  void HideEnlargedPicture() const;

  Button* AvatarButton() const;
  Button* CloseAvatarPanelButton() const;
  Animator* AvatarAnimator() const;
};

// Builds the card inside `panel` and the enlarged-picture panel as the last child of
// `screen` (so it draws above the rest). The buttons are left unbound for the owner.
ProfileCard BuildProfileCard(GameObject& panel, GameObject& screen,
                             const ProfileCardOptions& options = {});

}  // namespace ui
}  // namespace quarzel
