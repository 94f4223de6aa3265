#include "app/screens/online_game_play_screen_handler.h"

#include "app/ads/ads_manager.h"
#include "app/game_screen.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

GameObject& OnlineGamePlayScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::Node(canvas, "OnlineGamePlayScreen", {360, 640}, {720, 1280});
  root.SetActive(false);
  root.AddComponent<GameScreen>();
  GameObject& bar = ui::Node(root, "TopBar", {0, 590}, {720, 100});
  bar.AddComponent<Image>().color = Color{0, 0, 0, 90};
  ui::AddText(bar, "Title", "Online match", {0, 0}, {500, 80}, 36, true, ui::TextRole::OnButton);
  root.AddComponent<OnlineGamePlayScreenHandler>();
  return root;
}

void OnlineGamePlayScreenHandler::OnEnable() {
  Hide(GameScreens::LoadingScreen);
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
}

}  // namespace quarzel
