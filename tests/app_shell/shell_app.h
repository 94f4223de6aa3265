#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ads/ads_manager.h"
#include "app/app_services.h"
#include "app/first_scene.h"
#include "app/offline_match_link.h"
#include "app/preference_manager.h"
#include "app/ui_manager.h"
#include "engine/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/engine/text.h"
#include "platform/null/null_audio_device.h"
#include "platform/null/null_device_services.h"
#include "platform/storage/settings_store.h"
#include "tests/app_shell/control_ready.h"
#include "tests/app_shell/headless_start.h"
#include "tests/app_shell/test_doubles.h"
#include "tests/platform_storage/temp_folder.h"

namespace quarzel::test {

// The real first scene over a temporary data folder, with recording doubles for every
// service. Restart() builds a new engine over the same folder, as a new run of the app.
class ShellApp : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }

  void Start() {
    services().wallet = &wallet;
    services().cloudStats = &cloud;
    services().room = &room;
    services().offlineMatch = realMatch ? static_cast<OfflineMatchPort*>(realMatch.get()) : &match;
    services().share = &share;
    services().makeAdProvider = [this](Engine&, const ShellSettings&) {
      auto provider = std::make_unique<RecordingAdProvider>();
      ads = provider.get();
      return provider;
    };
    StartFirstScene(folder.Path(), services(), audio, store, engine, harness, screensBehindSplash);
    if (realMatch)
      realMatch->Build(*engine);
  }
  void Stop() {
    harness.reset();
    engine.reset();
    if (realMatch)
      realMatch = std::make_unique<OfflineMatchLink>(services());
    ads = nullptr;
    PreferenceManager::UseStore(nullptr);
    store.reset();
  }
  void Restart() {
    Stop();
    Start();
  }

  AppServices& services() { return defaults.services; }
  UIManager& Ui() { return *UIManager::Instance(); }
  GameManager& Game() { return *GameManager::Instance(); }
  AdsManager& Ads() { return *AdsManager::Instance(); }

  static constexpr double kFrame = 1.0 / 60.0;
  void Run(double seconds) { harness->Run(seconds); }
  // Presses the control as soon as it is shown, on screen and still, on game time. At
  // least one frame runs first: a panel shown by the last press starts its enter
  // animation in the next frame.
  void Press(const std::string& path) {
    double waited = 0;
    do {
      harness->Run(kFrame);
      waited += kFrame;
    } while (!ReadyToPress(*engine, path) && waited < kMaxAnimationWait);
    ASSERT_TRUE(harness->Click(path)) << path << " is not on screen";
    harness->Step();
  }
  bool Active(const std::string& path) const {
    GameObject* o = engine->Find(path);
    return o != nullptr && o->ActiveInHierarchy();
  }
  std::string TextAt(const std::string& path) const { return test::TextAt(*engine, path); }
  bool Showing(GameScreens screen) { return Ui().IsShowing(screen); }
  // Past the splash, on the main menu.
  void ToMainMenu() {
    Run(3.1);
    ASSERT_TRUE(Showing(GameScreens::MainScreen));
  }
  void SignIn(const std::string& name) { PreferenceManager::Username(name); }

  TempFolder folder;
  std::unique_ptr<SettingsStore> store;
  NullDeviceServices device;
  NullAudioDevice audio;
  DefaultAppServices defaults{device};
  TestWallet wallet;
  RecordingCloudStats cloud;
  FakeRoomConnection room;
  FakeOfflineMatch match;
  // Set before Start to play on the real table instead of the double.
  std::unique_ptr<OfflineMatchLink> realMatch;
  // Set before Start to have the screens built behind the splash, as the program does.
  bool screensBehindSplash = false;
  RecordingShareSheet share;
  RecordingAdProvider* ads = nullptr;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Harness> harness;
};

}  // namespace quarzel::test
