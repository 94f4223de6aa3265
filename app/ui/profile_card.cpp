/*
 * Builds and updates a player's profile card: a small picture in a button, name, email, four
 * figures, and an enlarged picture over the whole screen. BuildProfileCard creates the objects and
 * stores weak handles in the card it returns, and later calls reach the objects through those
 * handles, skipping any that are gone. The enlarged view is run by an Animator: opening and
 * closing set triggers, and the clips call Pose, which scales the frame and switches it on or off.
 * No press action is attached to either button here; AvatarButton and CloseAvatarPanelButton hand
 * them out for that.
 */
#include "app/ui/profile_card.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "engine/presentation/dynamic_image.h"
#include "platform/engine/animator.h"
#include "platform/engine/button.h"
#include "platform/engine/easing.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel::ui {
namespace {

constexpr double kOpenSeconds = 0.25;
constexpr double kCloseSeconds = 0.2;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

void SetText(const std::weak_ptr<GameObject>& o, const std::string& text) {
  if (auto p = o.lock()) {
    if (auto* t = p->GetComponent<Text>())
      t->text = text;
  }
}

void SetActive(const std::weak_ptr<GameObject>& o, bool on) {
  if (auto p = o.lock())
    p->SetActive(on);
}

// The lock ends on return, so the pointer is valid only while the scene still holds the object;
// use it at once and don't store it.
DynamicImage* PictureAt(const std::weak_ptr<GameObject>& o) {
  auto p = o.lock();
  return p ? p->GetComponent<DynamicImage>() : nullptr;
}

// A picture box: a rounded ground and, inside it, the aspect-fitted picture.
GameObject& PictureBox(GameObject& parent, const std::string& name, Vec2 at, float side,
                       bool pressable, std::weak_ptr<GameObject>& picture) {
  GameObject& box = Node(parent, name, at, {side, side});
  Image& ground = box.AddComponent<Image>();
  ground.picture = RoundedFill(static_cast<int>(side), static_cast<int>(side), 24);
  ground.color = Color{0, 0, 0, 40};
  // The ground takes presses for the whole box, and the picture above it has its own raycast
  // target off.
  ground.raycastTarget = pressable;
  GameObject& inner = Node(box, "Avatar", {0, 0}, {side - 16, side - 16});
  Image& image = inner.AddComponent<Image>();
  image.raycastTarget = false;
  // The ground's corners, inset by the border.
  image.mask = MaskShape::RoundedRect;
  // The ground's radius of 24 less the 8 units of border on each side.
  image.maskRadius = 16;
  auto& dynamic = inner.AddComponent<DynamicImage>();
  dynamic.rectWidth = side - 16;
  dynamic.rectHeight = side - 16;
  dynamic.SetImage(DefaultAvatar());
  // The caller gets two objects: the inner one through `picture`, since it carries the
  // DynamicImage, and the box as the result, so that a Button can be added to it.
  picture = inner.Handle();
  return box;
}

// One figure: the value above its caption; returns the value's text object.
std::weak_ptr<GameObject> Figure(GameObject& parent, const std::string& name,
                                 const std::string& caption, Vec2 at, float width) {
  GameObject& tile = Node(parent, name, at, {width, 110});
  Image& ground = tile.AddComponent<Image>();
  ground.picture = RoundedFill(static_cast<int>(width), 110, 18);
  ground.color = Color{0, 0, 0, 28};
  Text& value = AddText(tile, "Value", "0", {0, 16}, {width - 10, 56}, 38, true, TextRole::OnPanel);
  AddText(tile, "Caption", caption, {0, -30}, {width - 10, 36}, 20, false, TextRole::Muted);
  return value.Object().Handle();
}

void Pose(GameObject& node, float scale) {
  GameObject* frame = node.Find("Frame");
  if (frame == nullptr)
    return;
  frame->transform.localScale = {scale, scale, 1};
  // A frame scaled to nothing is switched off, so clips that must stay visible have to keep the
  // scale above this threshold.
  frame->SetActive(scale > 0.001F);
}

}  // namespace

// Whole percent, with exact halves going to the even number; zero or negative games give 0. The
// product is 64-bit because wins * 100 would overflow an int above 21,474,836 wins.
int WinPercentage(int wins, int gamesPlayed) {
  if (gamesPlayed <= 0)
    return 0;
  // Exact integer arithmetic: a double would turn some halves into near-halves.
  const std::int64_t numerator = static_cast<std::int64_t>(wins) * 100;
  const std::int64_t den = gamesPlayed;
  std::int64_t q = numerator / den;
  std::int64_t r = numerator % den;
  if (r < 0) {  // floor division for a negative count in a damaged record
    q -= 1;
    r += den;
  }
  // After the step above, r lies in 0..den-1, so it can be compared with half of den. 2 of 3 gives
  // q 66, r 2 and rounds up to 67; 1 of 8 is 12.5 and stays 12, while 3 of 8 is 37.5 and becomes
  // 38.
  if (2 * r > den || (2 * r == den && q % 2 != 0))
    q += 1;
  return static_cast<int>(q);
}

std::string WinPercentageText(int wins, int gamesPlayed) {
  return std::to_string(WinPercentage(wins, gamesPlayed)) + "%";
}

void ProfileCard::SetFigures(const ProfileFigures& f) const {
  SetText(usernameText, Upper(f.username));
  SetText(emailText, f.email);
  // Without an email its line is hidden and the name moves halfway towards the empty place, 26
  // units down with the offsets set in BuildProfileCard.
  SetActive(emailText, !f.email.empty());
  if (auto name = usernameText.lock())
    name->transform.localPosition.y = f.email.empty() ? (usernameY + emailY) / 2 : usernameY;
  SetText(totalGamesPlayedText, std::to_string(f.totalGamesPlayed));
  SetText(winsText, std::to_string(f.wins));
  // Widened before subtracting, so extreme counts can't overflow.
  SetText(lossesText, std::to_string(static_cast<std::int64_t>(f.totalGamesPlayed) - f.wins));
  SetText(winPercentageText, WinPercentageText(f.wins, f.totalGamesPlayed));
}

void ProfileCard::SetPicture(const PicturePtr& picture) const {
  if (DynamicImage* small = PictureAt(profileAvatarImage))
    small->SetImage(picture);
  if (DynamicImage* large = PictureAt(avatarImage))
    large->SetImage(picture);
}

PicturePtr ProfileCard::Picture() const {
  // SetPicture gives both views the same picture, so reading the small one is enough.
  DynamicImage* small = PictureAt(profileAvatarImage);
  return small != nullptr ? small->GetImage() : nullptr;
}

Animator* ProfileCard::AvatarAnimator() const {
  auto p = avatarPictureAnimator.lock();
  return p ? p->GetComponent<Animator>() : nullptr;
}

void ProfileCard::OpenEnlargedPicture() const {
  if (Animator* a = AvatarAnimator()) {
    // Clears a close that is still waiting, which could otherwise shut the picture again right
    // after it opens.
    a->ResetTrigger("backward");
    a->SetTrigger("forward");
  }
}

void ProfileCard::CloseEnlargedPicture() const {
  if (Animator* a = AvatarAnimator()) {
    a->ResetTrigger("forward");
    a->SetTrigger("backward");
  }
}

bool ProfileCard::EnlargedPictureOpen() const {
  Animator* a = AvatarAnimator();
  // The pending trigger counts too, so this is already true straight after OpenEnlargedPicture,
  // before the clip has started.
  return a != nullptr && (a->CurrentClip() == "forward" || a->IsTriggerSet("forward"));
}

void ProfileCard::HideEnlargedPicture() const {
  if (Animator* a = AvatarAnimator()) {
    // Both triggers are dropped so that no waiting one starts a clip after the jump to "hidden".
    // Posing the holder directly then switches the frame off within this call, with no closing
    // animation.
    a->ResetTrigger("forward");
    a->ResetTrigger("backward");
    a->Play("hidden");
  }
  if (auto holder = avatarPictureAnimator.lock())
    Pose(*holder, 0);
}

Button* ProfileCard::AvatarButton() const {
  auto p = avatarButton.lock();
  return p ? p->GetComponent<Button>() : nullptr;
}

Button* ProfileCard::CloseAvatarPanelButton() const {
  auto p = closeAvatarPanelButton.lock();
  return p ? p->GetComponent<Button>() : nullptr;
}

ProfileCard BuildProfileCard(GameObject& panel, GameObject& screen, const ProfileCardOptions& o) {
  ProfileCard card;
  GameObject& box =
      PictureBox(panel, "AvatarButton", o.pictureAt, o.pictureSide, true, card.profileAvatarImage);
  box.AddComponent<Button>();
  card.avatarButton = box.Handle();

  const float top = o.figuresTop;
  card.usernameY = top;
  card.emailY = top - 52;
  card.usernameText =
      AddText(panel, "Username", "", {0, top}, {o.width, 64}, 40, true, TextRole::OnPanel)
          .Object()
          .Handle();
  card.emailText =
      AddText(panel, "Email", "", {0, card.emailY}, {o.width, 44}, 26, false, TextRole::Muted)
          .Object()
          .Handle();
  GameObject& figures = Node(panel, "Figures", {0, top - 160}, {o.width, 110});
  const float gap = 10;
  const float tileW = (o.width - 3 * gap) / 4;
  // Centre of tile i, counted from the middle of the row. With a width of 430 the tiles are 100
  // wide and their centres are -165, -55, 55 and 165.
  auto x = [&](int i) { return -o.width / 2 + tileW / 2 + static_cast<float>(i) * (tileW + gap); };
  card.totalGamesPlayedText = Figure(figures, "GamesPlayed", "Games", {x(0), 0}, tileW);
  card.winsText = Figure(figures, "Wins", "Wins", {x(1), 0}, tileW);
  card.lossesText = Figure(figures, "Losses", "Losses", {x(2), 0}, tileW);
  card.winPercentageText = Figure(figures, "WinPercentage", "Win rate", {x(3), 0}, tileW);

  // The enlarged picture: an always-active holder whose animator scales the frame in and
  // out; at scale 0 the frame is switched off, so it neither draws nor takes presses.
  GameObject& holder = Node(screen, "AvatarPicturePanel", {0, 0}, {0, 0});
  GameObject& frame = Node(holder, "Frame", {0, 0}, {720, 1280});
  AddVeil(frame, Color{8, 10, 16, 200});
  const float side = o.enlargedSide;
  PictureBox(frame, "Picture", {0, 40}, side, false, card.avatarImage);
  // Centred 10 units in from the picture's top right corner; the 40 is the picture's own upward
  // offset.
  Button& close =
      AddButton(frame, "CloseAvatarPanelButton", "", {side / 2 - 10, 40 + side / 2 - 10}, {80, 80},
                ButtonStyle::Icon, IconPicture(Icon::Close));
  card.closeAvatarPanelButton = close.Object().Handle();
  Animator& animator = holder.AddComponent<Animator>();
  animator.unscaledTime = true;
  animator.AddClip(AnimationClip{"hidden", 0.01, false, [](GameObject& n, double) { Pose(n, 0); }});
  animator.AddClip(
      AnimationClip{"forward", kOpenSeconds, false, [](GameObject& n, double t) {
                      const double k = std::min(1.0, t / kOpenSeconds);
                      // The curve starts at 0, where Pose would switch the frame off; the floor of
                      // 0.01 keeps it on from the first step.
                      Pose(n, std::max(0.01F, Evaluate(Ease::easeOutBack, static_cast<float>(k))));
                    }});
  animator.AddClip(AnimationClip{"backward", kCloseSeconds, false, [](GameObject& n, double t) {
                                   const double k = std::min(1.0, t / kCloseSeconds);
                                   // Ends at exactly 0, so the last step also switches the frame
                                   // off. Halfway through, the scale is still 0.75.
                                   Pose(n,
                                        1.0F - Evaluate(Ease::easeInQuad, static_cast<float>(k)));
                                 }});
  // Trigger and clip share a name, and EnlargedPictureOpen relies on that when it checks both for
  // "forward".
  animator.AddTransition("forward", "forward");
  animator.AddTransition("backward", "backward");
  animator.Play("hidden");
  Pose(holder, 0);
  card.avatarPictureAnimator = holder.Handle();
  // Must follow the handles and the two y positions set above, since SetFigures writes through
  // them.
  card.SetFigures({});
  return card;
}

}  // namespace quarzel::ui
