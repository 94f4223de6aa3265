#include "app/screens/leaderboard_screen_handler.h"

#include "app/ads/ads_manager.h"
#include "app/game_screen.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "engine/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"

namespace quarzel {

GameObject& LeaderboardScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "LeaderboardScreen", false);
  auto& h = root.AddComponent<LeaderboardScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.35;
  anim.StartingValue = {1080, 640, 0};
  anim.EndingValue = {360, 640, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  Button* back = nullptr;
  ui::TitleBar(root, "Leaderboard", &back);
  Bind<LeaderboardScreenHandler>(*back, h,
                                 [](LeaderboardScreenHandler& s) { s.OnBackButtonClick(); });
  ui::AddImage(root, "Trophy", {0, 400}, {140, 140}, ui::IconPicture(ui::Icon::Trophy));
  GameObject& panel = ui::Panel(root, "Panel", {0, -80}, {660, 760});
  GameObject& list = ui::Node(panel, "PlayersList", {0, 0}, {620, 720});
  auto& scroll = list.AddComponent<ScrollList>();
  scroll.content = ui::Node(list, "Content", {0, 0}, {620, 0}).Handle();
  ui::AddText(panel, "EmptyNotice",
              "Rankings by win percentage appear here once the leaderboard "
              "has been read from the cloud.",
              {0, 0}, {540, 200}, 28, false, ui::TextRole::Muted);
  h.messages.Build(root, MessagePanelOptions{});
  return root;
}

void LeaderboardScreenHandler::OnEnable() {
  const GameManager* game = GameManager::Instance();
  if (game != nullptr && game->connectedToRoomServer) {
    if (auto* ads = AdsManager::Instance())
      ads->DisplayBannerAd();
  }
}

void LeaderboardScreenHandler::OnBackButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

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
