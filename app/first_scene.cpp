/*
 * Supplies the engine with the builders of its two scenes. RegisterScenes has to run before either
 * scene is loaded; the engine then calls the matching builder. The first scene's builder creates
 * the manager objects, hands UIManager the app services and a table of screen builders, and gives
 * AudioManager its sounds. The match scene's builder creates just an empty root object.
 */
#include "app/first_scene.h"

#include <memory>

#include "app/ads/ads_manager.h"
#include "app/app_services.h"
#include "app/audio_manager.h"
#include "app/master/master_mode_controller.h"
#include "app/master/save_coin_script.h"
#include "app/reference_manager.h"
#include "app/screens/about_us_screen_handler.h"
#include "app/screens/leaderboard_screen_handler.h"
#include "app/screens/loading_screen.h"
#include "app/screens/login_and_registration_screen_handler.h"
#include "app/screens/main_screen_handler.h"
#include "app/screens/offline_game_play_screen_handler.h"
#include "app/screens/online_game_play_screen_handler.h"
#include "app/screens/online_multiplayer_screen_handler.h"
#include "app/screens/profile_screen_handler.h"
#include "app/screens/quit_screen_handler.h"
#include "app/screens/rules_screen_handler.h"
#include "app/screens/select_game_type_screen_handler.h"
#include "app/screens/settings_screen_handler.h"
#include "app/screens/splash_screen_handler.h"
#include "app/ui_manager.h"
#include "engine/game_manager.h"
#include "engine/presentation/sound/generated_sounds.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"

namespace quarzel {
namespace {

// Accent palette, red in the lowest byte: teal, blue, coral, violet.
const std::vector<std::uint32_t> kPalette = {0xFF8F9D2AU, 0xFFE0844CU, 0xFF516FE7U, 0xFFD6688EU};

// Moves a freshly made clip into shared, read-only ownership, the form AudioManager's sound fields
// take.
AudioClipPtr Clip(AudioClip clip) {
  return std::make_shared<const AudioClip>(std::move(clip));
}

}  // namespace

void BuildFirstScene(Engine& engine, AppServices& services) {
  // Created in this order so that each manager finds the ones before it when it wakes.
  GameObject& game = engine.CreateObject("GameManager");
  game.tag = "Game_manager";
  game.AddComponent<GameManager>();
  game.AddComponent<AudioSource>();

  GameObject& ui = engine.CreateObject("UIManager");
  UIManager& manager = ui.AddComponent<UIManager>();
  // Either sign marks a duplicate: the new component is already destroyed, or another one holds
  // the instance. Returning here keeps a reload from creating the audio, ads and other objects
  // below a second time.
  if (manager.IsDestroyed() || &manager != UIManager::Instance())
    return;  // a reload of this scene: the first managers and their screens live on
  // Assigned after AddComponent returns, so code that runs while UIManager is being added cannot
  // use the services yet.
  manager.services = &services;
  // With red lowest, the first entry 0xFF8F9D2A has red 2A, green 9D and blue 8F.
  manager.bgColors = kPalette;
  // Stores the build functions themselves, so this assignment builds no screen. A new GameScreens
  // value needs an entry here for the table to have a builder for it.
  manager.UIScreens = {
      {GameScreens::SplashScreen, SplashScreenHandler::Build},
      {GameScreens::MainScreen, MainScreenHandler::Build},
      {GameScreens::SettingsScreen, SettingsScreenHandler::Build},
      {GameScreens::SelectGameTypeScreen, SelectGameTypeScreenHandler::Build},
      {GameScreens::OnlineMultiplayerScreen, OnlineMultiplayerScreenHandler::Build},
      {GameScreens::OfflineGamePlayScreen, OfflineGamePlayScreenHandler::Build},
      {GameScreens::OnlineGamePlayScreen, OnlineGamePlayScreenHandler::Build},
      {GameScreens::LeaderboardScreen, LeaderboardScreenHandler::Build},
      {GameScreens::LoginAndRegistrationScreen, LoginAndRegistrationScreenHandler::Build},
      {GameScreens::ProfileScreen, ProfileScreenHandler::Build},
      {GameScreens::RulesScreen, RulesScreenHandler::Build},
      {GameScreens::QuitScreen, QuitScreenHandler::Build},
      {GameScreens::AboutUsScreen, AboutUsScreenHandler::Build},
      {GameScreens::LoadingScreen, LoadingScreen::Build},
  };

  GameObject& audio = engine.CreateObject("AudioManager");
  AudioManager& sound = audio.AddComponent<AudioManager>();
  sound.ButtonSound = Clip(sound::ButtonClick());
  sound.PointsSound = Clip(sound::PointsChime());
  // With `musicLater` set the loop is not requested here and Track keeps its initial value.
  if (!services.musicLater)
    sound.Track = sound::SharedMusicLoop();
  audio.AddComponent<AudioSource>();

  engine.CreateObject("AdsManager").AddComponent<AdsManager>();
  engine.CreateObject("ReferenceManager").AddComponent<ReferenceManager>();
  engine.CreateObject("MasterModeController").AddComponent<MasterModeController>();
  engine.CreateObject("SaveCoinScript").AddComponent<SaveCoinScript>();
}

void BuildMultiPlayerScene(Engine& engine) {
  // The online table's root; the online match builds the table under it.
  engine.CreateObject("MultiPlayerTable");
}

void RegisterScenes(Engine& engine, AppServices& services) {
  // The lambda adds the services to a builder that the engine calls with itself alone. It holds
  // them by reference and runs at each load of the scene, long after this function has returned.
  // BuildMultiPlayerScene needs no services, so it is registered directly.
  engine.RegisterScene(kFirstSceneIndex, "Main",
                       [&services](Engine& e) { BuildFirstScene(e, services); });
  engine.RegisterScene(kMultiPlayerSceneIndex, "MultiPlayer", BuildMultiPlayerScene);
}

}  // namespace quarzel
