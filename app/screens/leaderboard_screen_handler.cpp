/*
 * Builds the ranking screen and runs it. Activation clears the old rows and asks the back end for
 * the players; the answer is sorted by win percentage, laid out as at most 50 rows and, when it
 * contains the signed-in player, repeated for them in a row below the list. Clicking a row calls
 * FetchUserProfile, which reads the record and the picture separately and opens the profile card
 * once the record arrives. Objects are held through weak handles, back end callbacks hold the
 * handler weakly, and an activation counter and the requested profile's id decide which late
 * answers still count.
 */
#include "app/screens/leaderboard_screen_handler.h"

#include <algorithm>

#include "app/ads/ads_manager.h"
#include "app/game_screen.h"
#include "app/mode_response.h"
#include "app/screens/leaderboard_element.h"
#include "app/ui/profile_card.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "backend/cloud/backend_manager.h"
#include "engine/game_manager.h"
#include "platform/engine/easing.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

constexpr float kListWidth = 640;
constexpr float kListHeight = 790;

// Handles are weak, so a destroyed object, or one without a Text, turns the call into a no-op.
void SetText(const std::weak_ptr<GameObject>& handle, const std::string& value) {
  if (auto o = handle.lock()) {
    if (auto* t = o->GetComponent<Text>())
      t->text = value;
  }
}

// Addresses run longer than names; this still keeps a hostile one from filling the card.
constexpr std::size_t kMaxShownEmailLength = 120;

void SetActive(const std::weak_ptr<GameObject>& handle, bool on) {
  if (auto o = handle.lock())
    o->SetActive(on);
}

}  // namespace

// Creates the object tree once and leaves in the handler the weak handles that OnEnable and the
// callbacks later switch on and off. The names Panel and PlayersList also form a path by which
// OnEnable finds the list, so renaming them here means changing that lookup too.
GameObject& LeaderboardScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "LeaderboardScreen", false);
  auto& h = root.AddComponent<LeaderboardScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.35;
  // The screen slides in from the right: x runs from 1080 to 360, a shift of 720, which is the
  // width given to the profile panel below, while y stays at 640.
  anim.StartingValue = {1080, 640, 0};
  anim.EndingValue = {360, 640, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  Button* back = nullptr;
  ui::TitleBar(root, "Leaderboard", &back);
  Bind<LeaderboardScreenHandler>(*back, h,
                                 [](LeaderboardScreenHandler& s) { s.OnBackButtonClick(); });
  ui::AddImage(root, "Trophy", {296, 560}, {80, 80}, ui::IconPicture(ui::Icon::Trophy));

  // Column captions above the list.
  GameObject& header = ui::Node(root, "Header", {0, 468}, {680, 44});
  ui::AddText(header, "Rank", "#", {-278, 0}, {72, 44}, 24, true, ui::TextRole::OnBackground);
  ui::AddText(header, "Player", "Player", {-100, 0}, {250, 44}, 24, true,
              ui::TextRole::OnBackground, TextAnchor::MiddleLeft);
  ui::AddText(header, "WinPercentage", "Win %", {130, 0}, {104, 44}, 24, true,
              ui::TextRole::OnBackground);
  ui::AddText(header, "Coins", "Earned", {256, 0}, {110, 44}, 24, true, ui::TextRole::OnBackground);

  // The panel's top edge is 28 + 830 / 2 = 443, just under the header, whose lower edge is 468 -
  // 22 = 446. The list is 40 smaller in both directions, leaving a margin of 20 on each side.
  GameObject& panel = ui::Panel(root, "Panel", {0, 28}, {680, 830});
  GameObject& list = ui::Node(panel, "PlayersList", {0, 0}, {kListWidth, kListHeight});
  auto& scroll = list.AddComponent<ScrollList>();
  Image& hit = list.AddComponent<Image>();
  // Drags anywhere in the list scroll it, also between rows.
  hit.color = Color{0, 0, 0, 0};
  hit.raycastTarget = true;
  // Starts with no height; OnGetUsersComplete sizes it to the number of rows and makes the rows
  // its children. The scroll list and the handler refer to the same node.
  GameObject& content = ui::Node(list, "Content", {0, 0}, {kListWidth, 0});
  scroll.content = content.Handle();
  h.Content = content.Handle();
  h.notice = ui::AddText(panel, "Notice", "", {0, 0}, {600, 200}, 26, false, ui::TextRole::Muted)
                 .Object()
                 .Handle();
  GameObject& loading = ui::Node(panel, "LoadingImage", {0, 0}, {110, 110});
  Image& ring = loading.AddComponent<Image>();
  ring.picture = ui::SpinnerRing(110);
  // The ring sits in the middle of the list, so it must not catch the drags meant for it.
  ring.raycastTarget = false;
  loading.AddComponent<ModeResponse>();
  loading.SetActive(false);
  h.loadingImage = loading.Handle();

  // The own row is the same element as a listed row but is made once and reused. It stays out of
  // tempLeaderboardElementList, so clearing the list hides it rather than destroying it.
  LeaderboardElement& own = LeaderboardElement::Create(root, "MyInfo", {0, -455}, true);
  own.Object().transform.size = {680, LeaderboardElement::kRowHeight + 10};
  // The row's callback must not keep the handler alive, so it captures a weak pointer.
  // weak_from_this yields a Behaviour, hence the cast back before FetchUserProfile can be called.
  std::weak_ptr<Behaviour> weak = h.weak_from_this();
  own.onProfile = [weak](const std::string& id) {
    if (auto s = std::dynamic_pointer_cast<LeaderboardScreenHandler>(weak.lock()))
      s->FetchUserProfile(id);
  };
  own.Object().SetActive(false);
  h.myInfo = own.Object().Handle();

  // The profile of a listed player, over the list.
  GameObject& profile = ui::Node(root, "ProfilePanel", {0, 0}, {720, 1280});
  ui::AddVeil(profile);
  h.ProfilePanel = profile.Handle();
  GameObject& card = ui::Panel(profile, "Card", {0, 30}, {620, 560});
  Bind<LeaderboardScreenHandler>(
      ui::AddButton(card, "CloseButton", "", {250, 220}, {80, 80}, ui::ButtonStyle::Icon,
                    ui::IconPicture(ui::Icon::Close)),
      h, [](LeaderboardScreenHandler& s) { s.OnCloseButtonClick(); });
  h.defaultAvatarTexture = ui::DefaultAvatar();
  ui::ProfileCardOptions options;
  options.pictureAt = {0, 140};
  options.figuresTop = -16;
  h.profileCard = ui::BuildProfileCard(card, profile, options);
  h.profileCard.SetPicture(h.defaultAvatarTexture);
  Bind<LeaderboardScreenHandler>(*h.profileCard.AvatarButton(), h,
                                 [](LeaderboardScreenHandler& s) { s.OnAvatarButtonClick(); });
  Bind<LeaderboardScreenHandler>(
      *h.profileCard.CloseAvatarPanelButton(), h,
      [](LeaderboardScreenHandler& s) { s.OnCloseAvatarPanelButtonClick(); });
  profile.SetActive(false);

  h.messages.Build(root, MessagePanelOptions{});
  return root;
}

// Each activation starts from an empty list and a fresh attempt count. The counter and the
// attempts are reset before RequestUsers, because that call captures the first and increments the
// second.
void LeaderboardScreenHandler::OnEnable() {
  SetActive(myInfo, false);
  SetActive(ProfilePanel, false);
  for (const auto& handle : tempLeaderboardElementList) {
    if (auto row = handle.lock())
      GetEngine().Destroy(*row);
  }
  tempLeaderboardElementList.clear();
  if (auto content = Content.lock())
    content->transform.size.y = 0;
  // Without this the list would reopen at the offset where the player last left it.
  if (auto list = Object().Find("Panel/PlayersList")) {
    if (auto* scroll = list->GetComponent<ScrollList>())
      scroll->SetScrollOffset(0);
  }
  ++loadGeneration;
  getUsersAttempts = 0;
  ShowNotice("");
  const GameManager* game = GameManager::Instance();
  const bool connected = game != nullptr && game->connectedToRoomServer;
  // The banner shows only while connected, so only then does a message stand in for it.
  messages.options.hidesBanner = connected;
  if (connected) {
    SetActive(loadingImage, true);
    RequestUsers();
    if (auto* ads = AdsManager::Instance())
      ads->DisplayBannerAd();
  } else {
    SetActive(loadingImage, false);
    ShowNotice("Rankings need an internet connection.");
    DisplayErrorMessage(kNoConnection);
  }
}

// Cancels the delayed answer used when there is no back end. A GetUsers call under way is not
// stopped here; its callback drops the answer when it finds the handler inactive or a newer
// generation.
void LeaderboardScreenHandler::OnDisable() {
  CancelInvoke("RequestUsers");
}

void LeaderboardScreenHandler::Update() {
  // The step follows unscaled time, so the ring keeps turning when game time is slowed or paused:
  // 300 per second, or 5 in a frame of 1/60 second. A hidden ring is left alone.
  if (auto spinner = loadingImage.lock(); spinner && spinner->ActiveInHierarchy())
    spinner->transform.localRotation -= static_cast<float>(GetEngine().UnscaledDeltaTime() * 300.0);
}

// Makes one attempt and counts it. The current generation goes into the callback by value, so a
// later activation, which raises loadGeneration, makes this answer stale.
void LeaderboardScreenHandler::RequestUsers() {
  ++getUsersAttempts;
  std::weak_ptr<Behaviour> weak = weak_from_this();
  const int generation = loadGeneration;
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    // No cloud client in this run: the answer is the same as a failed read, a frame later.
    Invoke("RequestUsers", 0, [weak, generation] {
      if (auto s = std::dynamic_pointer_cast<LeaderboardScreenHandler>(weak.lock());
          s && s->loadGeneration == generation)
        s->OnGetUsersComplete({}, GetUsersResult::Error);
    });
    return;
  }
  backend->GetUsers([weak, generation](std::vector<LeaderBoardUser> users, GetUsersResult result) {
    auto s = std::dynamic_pointer_cast<LeaderboardScreenHandler>(weak.lock());
    // A later activation started its own load; this answer belongs to an earlier one.
    if (!s || s->loadGeneration != generation || !s->IsActiveAndEnabled())
      return;
    s->OnGetUsersComplete(std::move(users), result);
  });
}

// Receives both the back end's answer and the substitute failure from RequestUsers. A failure
// either starts the next attempt or ends the load with a notice; a success rebuilds the list from
// scratch.
void LeaderboardScreenHandler::OnGetUsersComplete(std::vector<LeaderBoardUser> userList,
                                                  GetUsersResult result) {
  if (result != GetUsersResult::Successfull) {
    // The back end paces repeated failures; after a few the player is told instead.
    if (getUsersAttempts < kMaxGetUsersAttempts) {
      // RequestUsers has already counted the attempt that failed. With a limit of 5, failures 1 to
      // 4 come through here and the fifth falls through to the error, so there are five attempts
      // in all, not five repeats.
      RequestUsers();
      return;
    }
    SetActive(loadingImage, false);
    ShowNotice("Rankings unavailable. Open again to retry.");
    DisplayErrorMessage(kLoadFailed);
    return;
  }
  SetActive(loadingImage, false);
  auto content = Content.lock();
  if (!content)
    return;
  // Rows of a load that answered twice would otherwise pile up.
  for (const auto& handle : tempLeaderboardElementList) {
    if (auto row = handle.lock())
      GetEngine().Destroy(*row);
  }
  tempLeaderboardElementList.clear();
  // Height covers just the rows that will be created: 3 players give 270, 50 give 4500, and 120
  // still give 4500. Eight rows (720) fit the 790 of the list; nine (810) are the first to exceed
  // it.
  const float height = userList.size() <= static_cast<std::size_t>(kMaxRows)
                           ? kRowHeight * static_cast<float>(userList.size())
                           : kMaxContentHeight;
  content->transform.size.y = height;
  // The percentage is recomputed from wins and games played, replacing whatever the record held,
  // so the order and the setup of the rows use the same value.
  for (LeaderBoardUser& user : userList)
    user.winPercentage = static_cast<float>(ui::WinPercentage(user.wins, user.totalGamesPlayed));
  // Highest percentage first. Being stable, the sort keeps equal players in the order of the
  // answer, and they still get separate ranks: 60, 60, 40 become ranks 1, 2 and 3.
  std::stable_sort(userList.begin(), userList.end(),
                   [](const LeaderBoardUser& a, const LeaderBoardUser& b) {
                     return a.winPercentage > b.winPercentage;
                   });
  ShowNotice(userList.empty() ? "No players are ranked yet." : "");

  const BackendManager* backend = BackendManager::Instance();
  // Stays empty when there is no back end or no sign-in service; the loop then never looks for an
  // own row.
  const std::string ownId =
      backend != nullptr && backend->auth != nullptr ? backend->auth->CurrentUserId() : "";
  std::weak_ptr<Behaviour> weak = weak_from_this();
  auto open = [weak](const std::string& id) {
    if (auto s = std::dynamic_pointer_cast<LeaderboardScreenHandler>(weak.lock()))
      s->FetchUserProfile(id);
  };
  bool ownShown = false;
  // One pass does two jobs: it creates the first kMaxRows rows and finds the signed-in player at
  // any rank. With that player at index 72, rows stop after index 49, the search goes on, and the
  // pinned row gets rank 73.
  for (std::size_t i = 0; i < userList.size(); ++i) {
    const LeaderBoardUser& user = userList[i];
    const int rank = static_cast<int>(i) + 1;
    if (i < static_cast<std::size_t>(kMaxRows)) {
      // Positions are measured from the centre of the content, with y growing upwards. For 3
      // players the height is 270, so the row centres are at 135 - 45 = 90, then 0, then -90.
      const float y = height / 2 - kRowHeight / 2 - kRowHeight * static_cast<float>(i);
      LeaderboardElement& row =
          LeaderboardElement::Create(*content, "Row" + std::to_string(rank), {0, y}, false);
      row.Object().transform.localScale = {1, 1, 1};
      row.onProfile = open;
      tempLeaderboardElementList.push_back(row.Object().Handle());
      row.LeaderboardElementSetup(user, rank);
    }
    // An empty id must not match a record that itself has no id, and ownShown keeps the first
    // match if an id occurs twice.
    if (!ownShown && !ownId.empty() && user.userID == ownId) {
      ownShown = true;
      if (auto own = myInfo.lock()) {
        own->SetActive(true);
        if (auto* element = own->GetComponent<LeaderboardElement>())
          element->LeaderboardElementSetup(user, rank);
      }
    }
    // Past the listed rows only the own row is still looked for.
    if (i + 1 >= static_cast<std::size_t>(kMaxRows) && (ownShown || ownId.empty()))
      break;
  }
}

// Starts two independent reads, record and picture, which may finish in either order. The default
// picture is set first so the previous player's picture is not seen while the new one loads, or if
// it fails to.
void LeaderboardScreenHandler::FetchUserProfile(const std::string& userID) {
  Overlay(GameScreens::LoadingScreen);
  SetProfilePictures(defaultAvatarTexture);
  profileUserID = userID;
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    OnGetProfileComplete(User{}, ReadUserResult::Error);
    return;
  }
  // Decided before GetUser is called, because SetUserProfile relies on it to choose whether the
  // e-mail address is shown.
  profileIsOwn =
      backend->auth != nullptr && !userID.empty() && backend->auth->CurrentUserId() == userID;
  std::weak_ptr<Behaviour> weak = weak_from_this();
  backend->GetUser(userID, [weak, userID](const User& user, ReadUserResult result) {
    auto s = std::dynamic_pointer_cast<LeaderboardScreenHandler>(weak.lock());
    // If another player was asked for meanwhile, this answer is ignored entirely, so it does not
    // hide the loading overlay either; the newer request's answer does that.
    if (s && s->profileUserID == userID)
      s->OnGetProfileComplete(user, result);
  });
  backend->GetAvatarPicture(userID, [weak, userID](const PicturePtr& picture, AvatarResult result) {
    auto s = std::dynamic_pointer_cast<LeaderboardScreenHandler>(weak.lock());
    if (s && s->profileUserID == userID)
      s->OnGetAvatarPictureComplete(picture, result);
  });
}

// Hides the overlay raised by FetchUserProfile on success and on failure alike. After a failure
// the profile panel is not opened.
void LeaderboardScreenHandler::OnGetProfileComplete(const User& user, ReadUserResult result) {
  Hide(GameScreens::LoadingScreen);
  if (result != ReadUserResult::Successfull) {
    DisplayErrorMessage(kProfileError);
    return;
  }
  // Each profile opens with its picture small.
  profileCard.HideEnlargedPicture();
  SetActive(ProfilePanel, true);
  SetUserProfile(user);
}

void LeaderboardScreenHandler::SetUserProfile(const User& user) {
  // Another player's address is theirs: the server keeps it from this player, and should
  // one still come (an older server), it is not shown either.
  const std::string email =
      profileIsOwn ? LeaderboardElement::ShownName(user.email, kMaxShownEmailLength) : "";
  profileCard.SetFigures(ui::ProfileFigures{LeaderboardElement::ShownName(user.username), email,
                                            user.totalGamesPlayed, user.wins});
}

void LeaderboardScreenHandler::OnGetAvatarPictureComplete(const PicturePtr& picture,
                                                          AvatarResult result) {
  // A failed read keeps the default picture; the profile is usable without one.
  if (result == AvatarResult::Successfull && picture)
    SetProfilePictures(picture);
}

void LeaderboardScreenHandler::SetProfilePictures(const PicturePtr& picture) {
  profileCard.SetPicture(picture);
}

void LeaderboardScreenHandler::OnCloseButtonClick() {
  SetActive(ProfilePanel, false);
  ButtonSound();
}

void LeaderboardScreenHandler::OnAvatarButtonClick() {
  profileCard.OpenEnlargedPicture();
}

void LeaderboardScreenHandler::OnCloseAvatarPanelButtonClick() {
  profileCard.CloseEnlargedPicture();
}

void LeaderboardScreenHandler::OnBackButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

// The text also decides visibility: an empty string hides the notice, anything else shows it.
void LeaderboardScreenHandler::ShowNotice(const std::string& text) {
  SetText(notice, text);
  SetActive(notice, !text.empty());
}

// The flag passed to Show separates an error (true) from a success (false).
void LeaderboardScreenHandler::DisplayErrorMessage(const std::string& text) {
  messages.Show(*this, true, text);
}
void LeaderboardScreenHandler::DisplaySuccessMessage(const std::string& text) {
  messages.Show(*this, false, text);
}
void LeaderboardScreenHandler::HideMessage() {
  messages.Hide();
}

}  // namespace quarzel
