/*
 * Shows one player in a leaderboard row and loads the picture through the backend. Create builds
 * the row once with empty texts; LeaderboardElementSetup then fills it, and can be called again to
 * reuse the row for another player. Each setup raises setupGeneration, by which a picture answer
 * that arrives late is recognised and dropped. The parts are held as weak handles, so an access
 * first checks that the object still exists.
 */
#include "app/screens/leaderboard_element.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "app/mode_response.h"
#include "app/theme_swap.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "backend/cloud/backend_manager.h"
#include "engine/presentation/dynamic_image.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/engine/utf8.h"

namespace quarzel {
namespace {

constexpr float kPictureBox = 66;

Text* TextOf(const std::weak_ptr<GameObject>& handle) {
  auto o = handle.lock();
  return o ? o->GetComponent<Text>() : nullptr;
}

void SetText(const std::weak_ptr<GameObject>& handle, const std::string& value) {
  if (Text* t = TextOf(handle))
    t->text = value;
}

// Long values get a smaller font so they stay inside their column; the text itself is
// shown whole.
void FitFont(const std::weak_ptr<GameObject>& handle, std::size_t length,
             std::initializer_list<std::pair<std::size_t, int>> steps, int smallest) {
  Text* t = TextOf(handle);
  if (t == nullptr)
    return;
  // The first step that is long enough wins, so steps must be listed from short to long.
  for (const auto& [upTo, size] : steps) {
    if (length <= upTo) {
      t->fontSize = size;
      return;
    }
  }
  t->fontSize = smallest;
}

}  // namespace

LeaderboardElement& LeaderboardElement::Create(GameObject& parent, const std::string& name, Vec2 at,
                                               bool highlighted) {
  const float w = kRowWidth;
  const float h = kRowHeight;
  GameObject& row = ui::Node(parent, name, at, {w, h});
  Image& ground = row.AddComponent<Image>();
  ground.raycastTarget = true;
  ground.picture = ui::RoundedFill(static_cast<int>(w), static_cast<int>(h - 8), 18);
  if (highlighted) {
    // The own row wears the accent colour so it stands out wherever it is pinned.
    auto& accent = row.AddComponent<ModeResponse>();
    accent.changeBackground = false;
  } else {
    auto& swap = row.AddComponent<ThemeSwap>();
    swap.lightPicture = ground.picture;
    swap.darkPicture = ground.picture;
    swap.lightColor = Color{238, 241, 247, 255};
    swap.darkColor = Color{58, 62, 74, 255};
    ground.color = swap.lightColor;
  }
  row.AddComponent<Button>();
  auto& element = row.AddComponent<LeaderboardElement>();
  const ui::TextRole role = highlighted ? ui::TextRole::OnButton : ui::TextRole::OnPanel;
  const ui::TextRole minor = highlighted ? ui::TextRole::OnButton : ui::TextRole::Muted;
  element.rankText =
      ui::AddText(row, "Rank", "", {-268, 0}, {72, h}, 30, true, role).Object().Handle();
  Image& picture =
      ui::AddImage(row, "Picture", {-196, 0}, {kPictureBox, kPictureBox}, ui::DefaultAvatar());
  picture.mask = MaskShape::Round;
  auto& dynamic = picture.Object().AddComponent<DynamicImage>();
  dynamic.rectWidth = kPictureBox;
  dynamic.rectHeight = kPictureBox;
  element.playerImage = picture.Object().Handle();
  Text& nameText =
      ui::AddText(row, "Name", "", {-36, 0}, {226, h - 6}, 28, true, role, TextAnchor::MiddleLeft);
  element.userNameText = nameText.Object().Handle();
  element.winPercentageText =
      ui::AddText(row, "WinPercentage", "", {130, 0}, {96, h}, 28, true, role).Object().Handle();
  ui::AddImage(row, "CoinIcon", {195, 0}, {30, 30}, ui::Coin());
  Text& coins =
      ui::AddText(row, "Coins", "", {258, 0}, {92, h}, 24, false, minor, TextAnchor::MiddleLeft);
  // A coin total stays on one line; setup lowers its font size instead.
  coins.wrap = false;
  element.TotalAchievedCoins = coins.Object().Handle();
  // The closure refers to the element itself, so it is valid only as long as that component lives.
  element.Listen(row.GetComponent<Button>()->onClick,
                 [&element] { element.OnProfileButtonClick(); });
  return element;
}

std::string LeaderboardElement::ShownName(const std::string& username, std::size_t limit) {
  // The limit counts code points, not bytes, so a cut never splits a UTF-8 sequence. A cut name is
  // one longer than the limit: with limit 5, "Dominoes" becomes "Domin" and an ellipsis.
  if (Utf8Length(username) <= limit)
    return username;
  const std::u32string points = DecodeUtf8(username);
  std::string shown;
  for (std::size_t i = 0; i < limit; ++i)
    AppendUtf8(shown, points[i]);
  return shown + "\u2026";
}

void LeaderboardElement::LeaderboardElementSetup(const LeaderBoardUser& user, int rank) {
  userID = user.userID;
  // Raised before the fetch below, which captures it: an answer to setup 3 that arrives after
  // setup 4 no longer matches.
  ++setupGeneration;
  pictureAttempts = 0;
  // The default goes in first, or a reused row would show the former player's picture until the
  // new one arrives.
  if (DynamicImage* picture = PlayerPicture())
    picture->SetImage(ui::DefaultAvatar());
  FetchProfilePictureFromDataBase();
  SetText(rankText, std::to_string(rank));
  // The font is chosen from the shortened name, ellipsis included: 13 code points get size 28, 20
  // get 22, and 27 or more get 17.
  const std::string name = ShownName(user.username);
  SetText(userNameText, name);
  // Two lines fit in a row; the shorter names keep the large type.
  FitFont(userNameText, Utf8Length(name), {{13, 28}, {26, 22}}, 17);
  // Rounded to a whole number with halves away from zero, so 66.5 shows as 67 %.
  SetText(winPercentageText,
          std::to_string(static_cast<long long>(std::lround(user.winPercentage))) + " %");
  // Digits are single bytes, so size() is the character count: 125000 keeps size 24, 1250000 gets
  // 19 and nine characters get 16.
  const std::string coins = std::to_string(user.TotalEarnedCoins);
  SetText(TotalAchievedCoins, coins);
  FitFont(TotalAchievedCoins, coins.size(), {{6, 24}, {8, 19}}, 16);
}

void LeaderboardElement::FetchProfilePictureFromDataBase() {
  BackendManager* backend = BackendManager::Instance();
  // No request is made, so the picture already shown stays.
  if (backend == nullptr || userID.empty())
    return;
  // Counted before the request, so the count is right even if the answer comes back within the
  // call.
  ++pictureAttempts;
  // A weak pointer, so a pending request does not keep a removed row alive.
  std::weak_ptr<Behaviour> weak = weak_from_this();
  const int generation = setupGeneration;
  backend->GetAvatarPicture(userID, [weak, generation](PicturePtr picture, AvatarResult result) {
    auto self = std::dynamic_pointer_cast<LeaderboardElement>(weak.lock());
    // The row was destroyed or set up for another player meanwhile.
    if (!self || self->IsDestroyed() || self->setupGeneration != generation)
      return;
    self->OnGetAvatarPictureComplete(std::move(picture), result == AvatarResult::Successfull);
  });
}

void LeaderboardElement::OnGetAvatarPictureComplete(PicturePtr picture, bool success) {
  // A success without a picture counts as a failed attempt.
  if (success && picture) {
    if (DynamicImage* image = PlayerPicture())
      image->SetImage(std::move(picture));
    return;
  }
  // Players who never stored a picture answer with an error every time; after a few
  // attempts the row keeps the default picture.
  if (pictureAttempts < kMaxPictureAttempts) {
    // Tried again at once, without a delay. With a limit of 2, the first failure asks again and
    // the second falls through to the default.
    FetchProfilePictureFromDataBase();
    return;
  }
  if (DynamicImage* image = PlayerPicture())
    image->SetImage(ui::DefaultAvatar());
}

void LeaderboardElement::OnProfileButtonClick() {
  // A row not yet set up has no user ID, and a click on it does nothing.
  if (onProfile && !userID.empty())
    onProfile(userID);
}

DynamicImage* LeaderboardElement::PlayerPicture() const {
  auto o = playerImage.lock();
  return o ? o->GetComponent<DynamicImage>() : nullptr;
}

}  // namespace quarzel
