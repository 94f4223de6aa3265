#include "app/screens/login_and_registration_screen_handler.h"

#include "app/ads/ads_manager.h"
#include "app/game_screen.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {

GameObject& LoginAndRegistrationScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "LoginAndRegistrationScreen", true);
  auto& h = root.AddComponent<LoginAndRegistrationScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0.5F, 0.5F, 1};
  anim.EndingValue = {1, 1, 1};
  GameObject& panel = ui::Panel(root, "Panel", {0, 40}, {640, 620});
  ui::AddImage(panel, "Icon", {0, 170}, {120, 120}, ui::IconPicture(ui::Icon::Person),
               Color{120, 128, 144, 255});
  ui::AddText(panel, "Title", "Sign in or register", {0, 60}, {560, 80}, 42, true,
              ui::TextRole::OnPanel);
  ui::AddText(panel, "Body",
              "Accounts keep your coins, statistics and picture in the cloud. Signing in "
              "is not available in this build yet.",
              {0, -70}, {540, 160}, 26, false, ui::TextRole::Muted);
  Bind<LoginAndRegistrationScreenHandler>(
      ui::AddButton(panel, "CloseButton", "Close", {0, -220}, {300, 96}), h,
      [](LoginAndRegistrationScreenHandler& s) { s.OnCloseButtonClick(); });
  return root;
}

void LoginAndRegistrationScreenHandler::OnEnable() {
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
}

void LoginAndRegistrationScreenHandler::OnCloseButtonClick() {
  Hide(GameScreens::LoginAndRegistrationScreen);
  if (auto* ads = AdsManager::Instance())
    ads->DisplayBannerAd();
  ButtonSound();
}

}  // namespace quarzel
