#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/game_screens.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/picture.h"

namespace quarzel {

class Engine;
class GameObject;
struct AppServices;

// One entry of the screen list: the screen's name and its template, a builder that
// makes the screen's (inactive) root under the given canvas.
struct Screens {
  GameScreens ScreenName = GameScreens::SplashScreen;
  std::function<GameObject&(Engine&, GameObject& canvas)> GameScreen;
};

// Creates every screen once and switches them: exclusive shows switch every other
// screen off first, overlays only switch themselves on. With `buildBehindSplash` the
// splash is built first and the other screens one a frame behind it, in list order (so
// they stack as they would built at once); a screen asked for before its turn (Screen,
// Handler, ActivateScreen) is built at once, with those listed before it.
class UIManager : public Behaviour {
 public:
  static UIManager* Instance();

  // Accent palette; each entry holds red, green, blue, alpha from the lowest byte up.
  std::vector<std::uint32_t> bgColors;
  std::vector<Screens> UIScreens;
  int my_coins = 0;
  std::map<GameScreens, std::weak_ptr<GameObject>> UIScreensReferences;
  // Sort order of the canvas the screens are placed on.
  int canvasSortOrder = 0;
  AppServices* services = nullptr;

  // Set before the first frame: Start builds the splash alone, the rest follow.
  bool buildBehindSplash = false;
  // Start-up work of the game's own beside the screens, counted in the same progress.
  std::size_t startupStepsDone = 0;
  std::size_t startupStepsTotal = 0;
  bool ScreensPending() const { return spawned && nextToBuild < UIScreens.size(); }
  void BuildAllScreens();
  // Start-up done, 0 to 1: screens built and the game's own steps.
  float StartupProgress() const;

  void ActivateSpecificScreen(GameScreens screen);
  void ActivateScreen(GameScreens screen);
  void DeactivateScreen(GameScreens screen);
  bool IsShowing(GameScreens screen) const;

  int selectedColor() const;
  void selectedColor(int index);
  Color getSelectedColor() const;
  static Color ToColor(std::uint32_t packed);

  GameObject* Screen(GameScreens screen) const;
  template <typename T>
  T* Handler(GameScreens screen) const;
  GameObject* ScreenCanvas() const { return canvas.lock().get(); }
  AppServices& Services() const { return *services; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  bool NeedsFrames() const override { return ScreensPending(); }

 private:
  void SpawnScreens();
  void BuildScreen(const Screens& entry);
  // Builds the listed screens up to and including `screen`, if it is still to come.
  void BuildUpTo(GameScreens screen);
  GameObject* Built(GameScreens screen) const;
  std::weak_ptr<GameObject> canvas;
  bool spawned = false;
  std::size_t nextToBuild = 0;  // index in UIScreens
  std::uint64_t spawnFrame = 0;
};

}  // namespace quarzel

#include "platform/engine/game_object.h"

namespace quarzel {

template <typename T>
T* UIManager::Handler(GameScreens screen) const {
  GameObject* root = Screen(screen);
  return root != nullptr ? root->GetComponent<T>() : nullptr;
}

}  // namespace quarzel
