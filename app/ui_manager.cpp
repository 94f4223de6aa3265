/*
 * Builds the listed screens under one persistent canvas and switches which of them show. Start
 * creates the canvas, then builds either the whole list or the entries up to the splash; in the
 * second case Update adds one entry a frame. nextToBuild is the one cursor through UIScreens that
 * every build path advances, so entries are built in list order. ActivateScreen and
 * DeactivateScreen go through Screen, which builds a pending entry first, while Built only looks
 * up what exists. The splash has to be in the list before Start, which activates it.
 */
#include "app/ui_manager.h"

#include <algorithm>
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
  // Set before any building, as BuildAllScreens and BuildUpTo return at once while it is false.
  spawned = true;
  Engine& engine = GetEngine();
  spawnFrame = engine.FrameCount();
  // The canvas is a root of its own so that control paths read "Canvas/MainScreen/...";
  // it survives scene loads with this manager.
  GameObject& copy = engine.CreateObject("Canvas");
  copy.AddComponent<Canvas>().sortOrder = canvasSortOrder;
  engine.DontDestroyOnLoad(copy);
  canvas = copy.Handle();
  if (!buildBehindSplash) {
    BuildAllScreens();
  } else {
    BuildUpTo(GameScreens::SplashScreen);
  }
  ActivateSpecificScreen(GameScreens::SplashScreen);
}

void UIManager::BuildScreen(const Screens& entry) {
  GameObject* parent = canvas.lock().get();
  if (parent == nullptr)
    return;
  // An entry turned away here has already moved nextToBuild on, so it is not tried again and still
  // counts as built in StartupProgress.
  if (UIScreensReferences.count(entry.ScreenName) > 0) {
    ConfigurationFault("listed twice:", entry.ScreenName);
    return;
  }
  if (!entry.GameScreen)
    return;
  // The entry refers into UIScreens and is read again below, so a builder must not add to or
  // reorder that list.
  GameObject& screen = entry.GameScreen(GetEngine(), *parent);
  if (auto* game = screen.GetComponent<GameScreen>())
    game->MyName = entry.ScreenName;
  if (entry.ScreenName == GameScreens::SettingsScreen) {
    if (auto* settings = screen.GetComponent<SettingsScreenHandler>())
      settings->PopulateColors();
  }
  UIScreensReferences[entry.ScreenName] = screen.Handle();
}

void UIManager::BuildAllScreens() {
  if (!spawned)
    return;
  // The index moves on before the build starts, so a builder that asks for another screen cannot
  // start this entry again.
  while (nextToBuild < UIScreens.size())
    BuildScreen(UIScreens[nextToBuild++]);
}

void UIManager::BuildUpTo(GameScreens screen) {
  if (!spawned)
    return;
  // With nextToBuild at 1 and the screen at index 3, entries 1, 2 and 3 are built. A screen not
  // found from nextToBuild on changes nothing.
  for (std::size_t i = nextToBuild; i < UIScreens.size(); ++i) {
    if (UIScreens[i].ScreenName != screen)
      continue;
    while (nextToBuild <= i)
      BuildScreen(UIScreens[nextToBuild++]);
    return;
  }
}

void UIManager::Update() {
  // One screen a frame, so the splash keeps drawing while the rest is made; none in the
  // two frames that start the splash, so it can be shown before any other is made.
  if (ScreensPending() && GetEngine().FrameCount() >= spawnFrame + 2)
    BuildScreen(UIScreens[nextToBuild++]);
}

float UIManager::StartupProgress() const {
  const std::size_t total = UIScreens.size() + startupStepsTotal;
  if (total == 0)
    return 1;
  const std::size_t built = spawned ? nextToBuild : 0;
  // Clamped so that extra steps cannot push the result past 1. With 9 screens, 3 steps, 5 screens
  // built and 1 step done, this gives 6 / 12 = 0.5.
  const std::size_t done = built + std::min(startupStepsDone, startupStepsTotal);
  return static_cast<float>(done) / static_cast<float>(total);
}

GameObject* UIManager::Built(GameScreens screen) const {
  auto it = UIScreensReferences.find(screen);
  if (it == UIScreensReferences.end())
    return nullptr;
  return it->second.lock().get();
}

GameObject* UIManager::Screen(GameScreens screen) const {
  // A screen still to be built is built on this first use.
  const_cast<UIManager*>(this)->BuildUpTo(screen);
  return Built(screen);
}

void UIManager::ActivateSpecificScreen(GameScreens screen) {
  // Screens not built yet are not showing; building them only to hide them is waste.
  for (const Screens& entry : UIScreens) {
    if (GameObject* o = Built(entry.ScreenName))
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
  GameObject* o = Built(screen);
  return o != nullptr && o->ActiveInHierarchy();
}

int UIManager::selectedColor() const {
  return PreferenceManager::GetInt(keys::kSelectedColor, 0);
}

void UIManager::selectedColor(int index) {
  PreferenceManager::SetInt(keys::kSelectedColor, index);
}

Color UIManager::ToColor(std::uint32_t packed) {
  // For example 0xFF4080C0 gives red 192, green 128, blue 64 and alpha 255.
  return Color{static_cast<std::uint8_t>(packed & 0xFFU),
               static_cast<std::uint8_t>((packed >> 8U) & 0xFFU),
               static_cast<std::uint8_t>((packed >> 16U) & 0xFFU),
               static_cast<std::uint8_t>((packed >> 24U) & 0xFFU)};
}

Color UIManager::getSelectedColor() const {
  if (bgColors.empty())
    return Color{};
  const int index = selectedColor();
  // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
  // With 5 colours, -1 and 5 both select entry 0.
  const std::size_t i = index < 0 || static_cast<std::size_t>(index) >= bgColors.size()
                            ? 0
                            : static_cast<std::size_t>(index);
  return ToColor(bgColors[i]);
}

}  // namespace quarzel
