#include "app/screens/online_game_play_screen_handler.h"

#include "app/ads/ads_manager.h"
#include "app/first_scene.h"
#include "app/game_panel.h"
#include "app/game_screen.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "engine/game_manager.h"
#include "online/network/network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

using H = OnlineGamePlayScreenHandler;

void SetLabel(const std::weak_ptr<GameObject>& object, const std::string& text) {
  if (auto o = object.lock()) {
    if (auto* t = o->GetComponent<Text>())
      t->text = text;
  }
}

}  // namespace

GameObject& OnlineGamePlayScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "OnlineGamePlayScreen", false);
  root.AddComponent<GameScreen>();
  auto& h = root.AddComponent<H>();
  Button* back = nullptr;
  ui::TitleBar(root, "Online match", &back);
  // The leave button replaces the title bar's back arrow.
  back->Object().SetName("LeaveGameButton");
  Bind<H>(*back, h, [](H& s) { s.OnLeaveGameButtonClick(); });

  GameObject& panel = ui::Panel(root, "RoomPanel", {0, 120}, {640, 720});
  ui::AddText(panel, "Title", "Room", {0, 300}, {560, 50}, 28, true, ui::TextRole::Muted);
  h.roomNameText =
      ui::AddText(panel, "RoomName", "", {0, 245}, {580, 60}, 38, true, ui::TextRole::OnPanel)
          .Object()
          .Handle();
  h.playersText =
      ui::AddText(panel, "PlayersText", "", {0, 180}, {560, 50}, 28, true, ui::TextRole::Muted)
          .Object()
          .Handle();
  for (int i = 0; i < kShownPlayers; ++i) {
    const float y = 90 - 100.0F * static_cast<float>(i);
    const std::string name = "Player" + std::to_string(i + 1);
    GameObject& row = ui::Node(panel, name, {0, y}, {560, 84});
    ui::RowGround(row, 560, 80);
    ui::AddImage(row, "Icon", {-235, 0}, {52, 52}, ui::IconPicture(ui::Icon::Person),
                 ui::kMutedLight);
    h.playerNames[i] = ui::AddText(row, "Name", "", {30, 0}, {440, 70}, 30, true,
                                   ui::TextRole::OnPanel, TextAnchor::MiddleLeft)
                           .Object()
                           .Handle();
    row.SetActive(false);
  }
  h.statusText =
      ui::AddText(panel, "StatusText", "", {0, -310}, {580, 60}, 28, false, ui::TextRole::Muted)
          .Object()
          .Handle();

  GameObject& veil = ui::Node(root, "LeaveGamePanel", {0, 0}, {720, 1280});
  Image& dim = veil.AddComponent<Image>();
  dim.color = Color{8, 10, 16, 170};
  dim.raycastTarget = true;
  GameObject& ask = ui::Panel(veil, "Panel", {0, 40}, {600, 380});
  auto& anim = ask.AddComponent<GamePanel>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.StartingValue = {0.6F, 0.6F, 1};
  anim.EndingValue = {1, 1, 1};
  ui::AddText(ask, "Title", "Leave the game?", {0, 110}, {540, 70}, 38, true,
              ui::TextRole::OnPanel);
  ui::AddText(ask, "Body", "You will leave this room.", {0, 35}, {540, 60}, 26, false,
              ui::TextRole::Muted);
  Bind<H>(ui::AddButton(ask, "YesButton", "Yes", {-130, -100}, {220, 92}, ui::ButtonStyle::Danger),
          h, [](H& s) { s.OnYesButtonClick(); });
  Bind<H>(ui::AddButton(ask, "NoButton", "No", {130, -100}, {220, 92}, ui::ButtonStyle::Neutral), h,
          [](H& s) { s.OnNoButtonClick(); });
  h.LeaveGamePanel = veil.Handle();
  veil.SetActive(false);
  MessagePanelOptions options;
  options.hideAfter = 5.0;
  options.cancelsPendingHide = false;
  h.messages.Build(root, options);
  return root;
}

void OnlineGamePlayScreenHandler::OnEnable() {
  Hide(GameScreens::LoadingScreen);
  if (auto p = LeaveGamePanel.lock())
    p->SetActive(false);
  leaving = false;
  const NetworkManager* network = NetworkManager::Instance();
  wasInRoom = network != nullptr && network->InRoom();
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
  Update();
}

void OnlineGamePlayScreenHandler::Update() {
  const NetworkManager* network = NetworkManager::Instance();
  const RoomState* room = network != nullptr ? network->CurrentRoom() : nullptr;
  if (room == nullptr) {
    if (wasInRoom && !leaving)
      DisplayConnectionLostMessage(NetworkManager::kNoConnection);
    wasInRoom = false;
    SetLabel(statusText, "Not in a room any more");
    return;
  }
  wasInRoom = true;
  SetLabel(roomNameText, room->name);
  SetLabel(playersText, "PLAYERS: " + std::to_string(room->players.size()) + "/" +
                            std::to_string(room->maxPlayers));
  for (int i = 0; i < kShownPlayers; ++i) {
    auto name = playerNames[i].lock();
    if (!name)
      continue;
    const bool shown = static_cast<std::size_t>(i) < room->players.size();
    name->Parent()->SetActive(shown);
    if (!shown)
      continue;
    const RoomPlayer& p = room->players[static_cast<std::size_t>(i)];
    std::string line = p.nickName.empty() ? "Player " + std::to_string(p.actorNumber) : p.nickName;
    if (p.actorNumber == room->localActor)
      line += " (you)";
    if (p.actorNumber == room->masterActor)
      line += " - host";
    SetLabel(playerNames[i], line);
  }
  const bool full = static_cast<int>(room->players.size()) >= room->maxPlayers;
  SetLabel(statusText, full ? "The room is full" : "Waiting for an opponent");
}

void OnlineGamePlayScreenHandler::OnLeaveGameButtonClick() {
  if (auto p = LeaveGamePanel.lock())
    p->SetActive(true);
  ButtonSound();
}

void OnlineGamePlayScreenHandler::OnNoButtonClick() {
  if (auto p = LeaveGamePanel.lock())
    p->SetActive(false);
  ButtonSound();
}

void OnlineGamePlayScreenHandler::OnYesButtonClick() {
  if (!leaving) {
    leaving = true;
    StartRoutine(LeaveSequence());
  }
  ButtonSound();
}

Routine OnlineGamePlayScreenHandler::LeaveSequence() {
  NetworkManager* network = NetworkManager::Instance();
  if (network != nullptr)
    network->LeaveRoom();
  // The service confirms the leave (or the connection ends, which leaves too).
  while (NetworkManager::Instance() != nullptr && NetworkManager::Instance()->InRoom())
    co_await NextFrame();
  GetEngine().LoadScene(kFirstSceneIndex);
  Show(GameScreens::MainScreen);
  if (GameManager* game = GameManager::Instance())
    game->DisplayRegularAd.Raise();
}

void OnlineGamePlayScreenHandler::DisplayConnectionLostMessage(const std::string& text) {
  messages.Show(*this, true, text);
}

}  // namespace quarzel
