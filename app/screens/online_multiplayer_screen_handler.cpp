#include "app/screens/online_multiplayer_screen_handler.h"

#include "app/ads/ads_manager.h"
#include "app/game_panel.h"
#include "app/game_screen.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"

namespace quarzel {

GameObject& OnlineMultiplayerScreenHandler::RoomPanel(GameObject& root,
                                                      OnlineMultiplayerScreenHandler& h,
                                                      const std::string& name,
                                                      const std::string& title,
                                                      const std::string& body) {
  GameObject& veil = ui::Node(root, name, {0, 0}, {720, 1280});
  Image& dim = veil.AddComponent<Image>();
  dim.color = Color{8, 10, 16, 170};
  dim.raycastTarget = true;
  GameObject& panel = ui::Panel(veil, "Panel", {0, 40}, {620, 560});
  auto& anim = panel.AddComponent<GamePanel>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.StartingValue = {0.6F, 0.6F, 1};
  anim.EndingValue = {1, 1, 1};
  ui::AddText(panel, "Title", title, {0, 200}, {520, 70}, 38, true, ui::TextRole::OnPanel);
  ui::AddText(panel, "Body", body, {0, 40}, {520, 180}, 26, false, ui::TextRole::Muted);
  std::weak_ptr<GameObject> weak = veil.Handle();
  Bind<OnlineMultiplayerScreenHandler>(
      ui::AddButton(panel, "CloseButton", "Close", {0, -190}, {280, 90}), h,
      [weak](OnlineMultiplayerScreenHandler&) {
        if (auto v = weak.lock())
          v->SetActive(false);
        if (auto* audio = AudioManager::Instance())
          audio->PlayButtonSound();
      });
  veil.SetActive(false);
  return veil;
}

GameObject& OnlineMultiplayerScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "OnlineMultiplayerScreen", false);
  auto& h = root.AddComponent<OnlineMultiplayerScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.35;
  anim.StartingValue = {1080, 640, 0};
  anim.EndingValue = {360, 640, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  Button* back = nullptr;
  ui::TitleBar(root, "Play online", &back);
  Bind<OnlineMultiplayerScreenHandler>(
      *back, h, [](OnlineMultiplayerScreenHandler& s) { s.OnBackButtonClick(); });

  GameObject& panel = ui::Panel(root, "RoomsPanel", {0, 140}, {660, 660});
  ui::AddText(panel, "Title", "Public rooms", {0, 265}, {560, 60}, 34, true, ui::TextRole::OnPanel);
  GameObject& list = ui::Node(panel, "PublicRoomsList", {0, -30}, {620, 560});
  auto& scroll = list.AddComponent<ScrollList>();
  GameObject& content = ui::Node(list, "Content", {0, 0}, {620, 0});
  scroll.content = content.Handle();
  h.publicRoomsContent = content.Handle();
  h.roomsMessageText = ui::AddText(panel, "NoRoomsText", "No open rooms right now.", {0, -20},
                                   {540, 60}, 28, false, ui::TextRole::Muted)
                           .Object()
                           .Handle();

  Bind<OnlineMultiplayerScreenHandler>(
      ui::AddButton(root, "CreatePublicRoomButton", "Create public room", {0, -260}, {560, 100},
                    ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Globe)),
      h, [](OnlineMultiplayerScreenHandler& s) { s.OnCreatePublicRoomButtonClick(); });
  Bind<OnlineMultiplayerScreenHandler>(
      ui::AddButton(root, "CreatePrivateRoomButton", "Create private room", {0, -370}, {560, 100},
                    ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Lock)),
      h, [](OnlineMultiplayerScreenHandler& s) { s.OnCreatePrivateRoomButtonClick(); });
  Bind<OnlineMultiplayerScreenHandler>(
      ui::AddButton(root, "JoinPrivateRoomButton", "Join with a key", {0, -480}, {560, 100},
                    ui::ButtonStyle::Neutral, ui::IconPicture(ui::Icon::Person)),
      h, [](OnlineMultiplayerScreenHandler& s) { s.OnJoinPrivateRoomButtonClick(); });

  h.createPublicRoomPanel =
      RoomPanel(root, h, "CreatePublicRoomPanel", "Create a public room",
                "Anyone in the lobby can join. Both players pay the entry fee when the match "
                "starts and the winner takes twice the fee.")
          .Handle();
  h.createPrivateRoomPanel =
      RoomPanel(root, h, "CreatePrivateRoomPanel", "Create a private room",
                "A private room is joined by its key. Share the key with a friend.")
          .Handle();
  h.joinPrivateRoomPanel = RoomPanel(root, h, "JoinPrivateRoomPanel", "Join a private room",
                                     "Enter the key your friend shared with you.")
                               .Handle();
  h.messages.Build(root, MessagePanelOptions{});
  return root;
}

void OnlineMultiplayerScreenHandler::OnEnable() {
  for (auto* panel : {&createPrivateRoomPanel, &createPublicRoomPanel, &joinPrivateRoomPanel}) {
    if (auto p = panel->lock())
      p->SetActive(false);
  }
  if (auto* ads = AdsManager::Instance())
    ads->DisplayBannerAd();
}

void OnlineMultiplayerScreenHandler::Update() {
  auto content = publicRoomsContent.lock();
  auto notice = roomsMessageText.lock();
  if (content && notice)
    notice->SetActive(content->ChildCount() == 0);
}

void OnlineMultiplayerScreenHandler::OnBackButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

void OnlineMultiplayerScreenHandler::OnCreatePrivateRoomButtonClick() {
  if (auto p = createPrivateRoomPanel.lock())
    p->SetActive(true);
  ButtonSound();
}

void OnlineMultiplayerScreenHandler::OnJoinPrivateRoomButtonClick() {
  if (auto p = joinPrivateRoomPanel.lock())
    p->SetActive(true);
  ButtonSound();
}

void OnlineMultiplayerScreenHandler::OnCreatePublicRoomButtonClick() {
  if (auto p = createPublicRoomPanel.lock())
    p->SetActive(true);
  ButtonSound();
}

void OnlineMultiplayerScreenHandler::DisplayErrorMessage(const std::string& text) {
  messages.Show(*this, true, text);
}
void OnlineMultiplayerScreenHandler::DisplaySuccessMessage(const std::string& text) {
  messages.Show(*this, false, text);
}
void OnlineMultiplayerScreenHandler::HideMessage() {
  messages.Hide();
}

}  // namespace quarzel
