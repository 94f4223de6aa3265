#include "app/screens/profile_screen_handler.h"

#include "app/ads/ads_manager.h"
#include "app/game_screen.h"
#include "app/preference_manager.h"
#include "app/screens/main_screen_handler.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

void SetLabel(GameObject& root, const char* path, const std::string& text) {
  if (GameObject* o = root.Find(path))
    o->GetComponent<Text>()->text = text;
}

}  // namespace

GameObject& ProfileScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "ProfileScreen", true);
  auto& h = root.AddComponent<ProfileScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0.5F, 0.5F, 1};
  anim.EndingValue = {1, 1, 1};
  GameObject& panel = ui::Panel(root, "Panel", {0, 0}, {640, 820});
  ui::AddImage(panel, "Avatar", {0, 250}, {180, 180}, ui::DefaultAvatar());
  ui::AddText(panel, "Name", "", {0, 120}, {560, 70}, 40, true, ui::TextRole::OnPanel);
  ui::AddText(panel, "Email", "", {0, 60}, {560, 50}, 26, false, ui::TextRole::Muted);
  ui::AddText(panel, "GamesPlayed", "", {0, -30}, {560, 50}, 30, false, ui::TextRole::OnPanel);
  ui::AddText(panel, "Wins", "", {0, -90}, {560, 50}, 30, false, ui::TextRole::OnPanel);
  Bind<ProfileScreenHandler>(ui::AddButton(panel, "SignOutButton", "Sign out", {0, -220}, {320, 96},
                                           ui::ButtonStyle::Danger),
                             h, [](ProfileScreenHandler& s) { s.OnSignOutButtonClick(); });
  Bind<ProfileScreenHandler>(ui::AddButton(panel, "CloseButton", "", {260, 350}, {80, 80},
                                           ui::ButtonStyle::Icon, ui::IconPicture(ui::Icon::Close)),
                             h, [](ProfileScreenHandler& s) { s.OnCloseButtonClick(); });
  return root;
}

void ProfileScreenHandler::SetProfileFromCache() {
  SetLabel(Object(), "Panel/Name", PreferenceManager::Username());
  SetLabel(Object(), "Panel/Email", PreferenceManager::Email());
  SetLabel(Object(), "Panel/GamesPlayed",
           "Games played: " + std::to_string(PreferenceManager::TotalGamesPlayed()));
  SetLabel(Object(), "Panel/Wins", "Wins: " + std::to_string(PreferenceManager::Wins()));
}

void ProfileScreenHandler::OnEnable() {
  SetProfileFromCache();
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
}

void ProfileScreenHandler::OnCloseButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

void ProfileScreenHandler::OnSignOutButtonClick() {
  PreferenceManager::Username("");
  PreferenceManager::Email("");
  PreferenceManager::TotalGamesPlayed(0);
  PreferenceManager::Wins(0);
  Hide(GameScreens::ProfileScreen);
  if (auto* main = Ui()->Handler<MainScreenHandler>(GameScreens::MainScreen))
    main->SetHUD();
  Overlay(GameScreens::LoginAndRegistrationScreen);
  ButtonSound();
}

}  // namespace quarzel
