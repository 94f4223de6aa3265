#include "app/ui_manager.h"

#include <cstdio>

#include "app/game_screen.h"
#include "app/preference_manager.h"
#include "app/screens/settings_screen_handler.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/single_instance.h"

namespace quarzel {
namespace {

void ConfigurationFault(const char* what, GameScreens screen) {
  std::fprintf(stderr, "quarzel: screen configuration fault: %s %s\n", what,
               ToName(screen).c_str());
}

}  // namespace

UIManager* UIManager::Instance() {
  return SingleInstance<UIManager>::Get();
}

void UIManager::Awake() {
  SingleInstance<UIManager>::Claim(*this);
}

void UIManager::Start() {
  SpawnScreens();
}

void UIManager::SpawnScreens() {
  if (spawned)
    return;
  spawned = true;
  Engine& engine = GetEngine();
  // The canvas is a root of its own so that control paths read "Canvas/MainScreen/...";
  // it survives scene loads with this manager.
  GameObject& copy = engine.CreateObject("Canvas");
  copy.AddComponent<Canvas>().sortOrder = canvasSortOrder;
  engine.DontDestroyOnLoad(copy);
  canvas = copy.Handle();
  for (const Screens& entry : UIScreens) {
    if (UIScreensReferences.count(entry.ScreenName) > 0) {
      ConfigurationFault("listed twice:", entry.ScreenName);
      continue;
    }
    if (!entry.GameScreen)
      continue;
    GameObject& screen = entry.GameScreen(engine, copy);
    if (auto* game = screen.GetComponent<GameScreen>())
      game->MyName = entry.ScreenName;
    if (entry.ScreenName == GameScreens::SettingsScreen) {
      if (auto* settings = screen.GetComponent<SettingsScreenHandler>())
        settings->PopulateColors();
    }
    UIScreensReferences[entry.ScreenName] = screen.Handle();
  }
  ActivateSpecificScreen(GameScreens::SplashScreen);
}

GameObject* UIManager::Screen(GameScreens screen) const {
  auto it = UIScreensReferences.find(screen);
  if (it == UIScreensReferences.end())
    return nullptr;
  return it->second.lock().get();
}

void UIManager::ActivateSpecificScreen(GameScreens screen) {
  for (const Screens& entry : UIScreens) {
    if (GameObject* o = Screen(entry.ScreenName))
      o->SetActive(false);
  }
  ActivateScreen(screen);
}

void UIManager::ActivateScreen(GameScreens screen) {
  GameObject* o = Screen(screen);
  if (o == nullptr)
    return ConfigurationFault("no screen", screen);
  if (!o->ActiveSelf())
    o->SetActive(true);
}

void UIManager::DeactivateScreen(GameScreens screen) {
  GameObject* o = Screen(screen);
  if (o == nullptr)
    return ConfigurationFault("no screen", screen);
  o->SetActive(false);
}

bool UIManager::IsShowing(GameScreens screen) const {
  GameObject* o = Screen(screen);
  return o != nullptr && o->ActiveInHierarchy();
}

int UIManager::selectedColor() const {
  return PreferenceManager::GetInt(keys::kSelectedColor, 0);
}

void UIManager::selectedColor(int index) {
  PreferenceManager::SetInt(keys::kSelectedColor, index);
}

Color UIManager::ToColor(std::uint32_t packed) {
  return Color{static_cast<std::uint8_t>(packed & 0xFFU),
               static_cast<std::uint8_t>((packed >> 8U) & 0xFFU),
               static_cast<std::uint8_t>((packed >> 16U) & 0xFFU),
               static_cast<std::uint8_t>((packed >> 24U) & 0xFFU)};
}

Color UIManager::getSelectedColor() const {
  if (bgColors.empty())
    return Color{};
  const int index = selectedColor();
  const std::size_t i = index < 0 || static_cast<std::size_t>(index) >= bgColors.size()
                            ? 0
                            : static_cast<std::size_t>(index);
  return ToColor(bgColors[i]);
}

}  // namespace quarzel
