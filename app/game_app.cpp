#include "app/game_app.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/app_services.h"
#include "app/assets_path.h"
#include "app/chat/chat_link.h"
#include "app/cloud_link.h"
#include "app/first_scene.h"
#include "app/offline_match_link.h"
#include "app/online_match_link.h"
#include "app/ports/master_mode_port.h"
#include "app/preference_manager.h"
#include "app/room_connection_link.h"
#include "app/screens/splash_screen_handler.h"
#include "app/shell_settings.h"
#include "app/ui_manager.h"
#include "app/wallet/wallet_link.h"
#include "engine/game_manager.h"
#include "engine/presentation/sound/generated_sounds.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/script_runner.h"
#include "platform/engine/text_input.h"
#include "platform/null/null_audio_device.h"
#include "platform/null/null_device_services.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_device_services.h"
#include "platform/sdl/sdl_window.h"
#include "platform/storage/settings_store.h"

namespace quarzel {
namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;
// Longer frames (a debugger pause, a suspended laptop) are cut so game time never jumps.
constexpr double kMaxFrame = 0.1;
// Longest sleep of an idle window, so a stop request is seen promptly.
constexpr double kIdleWake = 0.5;
// Frame interval while nothing on screen changes but behaviours still want frames (the
// connection keeper, the match countdown): they work on elapsed time, and anything they
// start showing brings back full-rate frames.
constexpr double kQuietFrame = 0.1;

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) {
  stopRequested = 1;
}

struct SdlSession {
  bool ok = false;
  bool video = false;
  explicit SdlSession(bool wantVideo) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
      return;
    if (wantVideo) {
      video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      // Without a display SDL falls back to drivers that show nothing; unless asked
      // for one of those explicitly, that means there is no screen to open a window on.
      const char* driver = video ? SDL_GetCurrentVideoDriver() : nullptr;
      const char* asked = SDL_getenv("SDL_VIDEODRIVER");
      if (driver != nullptr &&
          (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
          (asked == nullptr || SDL_strcmp(asked, driver) != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no X11 or Wayland display found");
        video = false;
      }
    }
    ok = TTF_Init() == 0;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  }
  ~SdlSession() {
    IMG_Quit();
    if (TTF_WasInit() != 0)
      TTF_Quit();
    SDL_Quit();
  }
};

}  // namespace

int RunGame(const AppOptions& options) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  sound::PrepareMusicLoop();  // made while SDL and the window start
  const std::string regular = AssetPath("fonts/DejaVuSans.ttf");
  const std::string bold = AssetPath("fonts/DejaVuSans-Bold.ttf");

  SdlSession sdl(!options.headless);
  if (!sdl.ok) {
    std::fprintf(stderr, "quarzel: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  std::unique_ptr<SdlWindow> window;
  if (!options.headless) {
    std::string error = sdl.video ? "" : SDL_GetError();
    if (sdl.video) {
      const int h = std::clamp(options.windowHeight, 320, 4096);
      window = SdlWindow::Open("Quarzel", h * 9 / 16, h, regular, bold, error);
      SDL_DisableScreenSaver();  // a match is watched, not typed into
    }
    if (!window) {
      std::fprintf(
          stderr,
          "quarzel: no display to open a window on (%s).\n"
          "  Run it under a virtual display:  xvfb-run -a %s\n"
          "  or without a window:             %s --headless --screenshot /tmp/quarzel.png\n",
          error.c_str(), "quarzel", "quarzel");
      return 2;
    }
  }

  ShellSettings shellSettings;
  if (!options.deployment.empty()) {
    std::string error;
    if (!LoadShellSettings(options.deployment, shellSettings, error)) {
      std::fprintf(stderr, "quarzel: %s\n", error.c_str());
      return 2;
    }
  }
  SettingsStore settingsStore;
  PreferenceManager::UseStore(&settingsStore);
  struct StoreRelease {
    ~StoreRelease() { PreferenceManager::UseStore(nullptr); }
  } storeRelease;
  NullDeviceServices nullDevice;
  SdlDeviceServices sdlDevice;
  DeviceServices& device = options.headless ? static_cast<DeviceServices&>(nullDevice)
                                            : static_cast<DeviceServices&>(sdlDevice);
  DefaultAppServices defaults(device);
  defaults.services.settings = shellSettings;
  OfflineMatchLink link(defaults.services);
  defaults.services.offlineMatch = &link;
  BackendCloudStats cloudStats;
  defaults.services.cloudStats = &cloudStats;
  RoomConnectionLink roomLink;
  defaults.services.room = &roomLink;
  OnlineMatchLink onlineLink(defaults.services);
  defaults.services.onlineMatch = &onlineLink;
  ChatLink chatLink;
  if (!options.theme.empty())
    link.modeOverride = options.theme;
  if (options.style != 0)
    link.styleOverride = options.style;

  Engine engine;
  if (options.seed)
    engine.Random().Seed(*options.seed);
  NullAudioDevice silentAudio;
  std::unique_ptr<SdlAudioDevice> audio;
  if (!options.headless) {
    std::string error;
    audio = SdlAudioDevice::Open(error);
    if (!audio)
      std::fprintf(stderr, "quarzel: no sound (%s); playing silently\n", error.c_str());
  }
  engine.SetAudioDevice(audio ? static_cast<AudioDevice*>(audio.get()) : &silentAudio);

  RegisterScenes(engine, defaults.services);
  // Art made at the output's resolution (the felt) follows the window's size.
  if (window)
    engine.SetOutputScale(window->OutputScale());
  engine.LoadScene(kFirstSceneIndex);
  // Two instant frames: the managers start, then the screens they made start, so a
  // script or the first press already finds the splash in place.
  engine.Frame(0);
  engine.Frame(0);
  DrawList drawList;
  if (window) {
    // The splash goes up before the cloud client and the offline table are built.
    engine.BuildDrawList(drawList);
    window->PresentIfChanged(drawList);
  }

  // The cloud client and the offline table live for the whole run beside the screens.
  auto cloud =
      AddBackendManager(engine, options.deployment, settingsStore.FilePath().parent_path());
  AddCoinPurchase(engine, defaults.services, options.deployment);
  roomLink.Build(engine, options.deployment);
  chatLink.Build(engine, options.deployment, cloud);
  link.Build(engine);
  onlineLink.Build(engine, link.Manager());
  if (options.match != 0) {
    // Straight onto the match: no splash hand-over, the match screen starts it.
    if (GameObject* splash = engine.Find("Canvas/SplashScreen")) {
      if (auto* handler = splash->GetComponent<SplashScreenHandler>())
        handler->CancelInvoke("ShowMainScreen");
    }
    if (defaults.services.masterMode != nullptr)
      defaults.services.masterMode->SetMasterModePlaying(false);
    GameManager* game = GameManager::Instance();
    game->GameType = "OfflinePlayerVsAI";
    const char* counts[] = {"TwoPlayersGame", "ThreePlayersGame", "FourPlayersGame"};
    game->NumberOfPlayers = counts[options.match - 2];
    if (auto* ui = UIManager::Instance())
      ui->ActivateSpecificScreen(GameScreens::OfflineGamePlayScreen);
  }

  // In a window the shot is what the window shows; without one, the same list drawn
  // off screen.
  auto saveScreenshot = [&](const std::string& path, std::string& error) {
    engine.BuildDrawList(drawList);
    if (window)
      return window->PresentAndSavePng(drawList, path, error);
    return SaveDrawListPng(drawList, path, regular, bold, error);
  };
  std::unique_ptr<ScriptRunner> script;
  if (!options.script.empty()) {
    script = std::make_unique<ScriptRunner>(engine, saveScreenshot);
    std::string error;
    if (!script->Load(options.script, error)) {
      std::fprintf(stderr, "quarzel: %s\n", error.c_str());
      return 2;
    }
  }
  const bool paced = window != nullptr || (script == nullptr && options.screenshot.empty());
  if (options.headless && paced)
    std::fprintf(stderr, "quarzel: running headless; stop with Ctrl+C\n");

  if (window)
    engine.Queue().SetWake(&SdlWindow::Wake);
  struct WakeRelease {
    Engine& engine;
    ~WakeRelease() { engine.Queue().SetWake(nullptr); }
  } wakeRelease{engine};
  // In a window a frame runs only when it has something to do (input, a due item, per-frame
  // work, a picture still changing) and never sooner than one display refresh after the last;
  // in between the loop sleeps in SDL's event wait.
  const double refresh = window ? window->RefreshSeconds() : kHeadlessFrame;
  bool lively = true;  // the last frame drew or had input
  double planned = 0;  // how long the loop meant to sleep before this frame

  auto last = std::chrono::steady_clock::now();
  int exitCode = 0;
  bool quit = false;
  while (!quit && stopRequested == 0 && !device.QuitRequested()) {
    std::vector<InputEvent> events;
    if (window) {
      events = window->PollEvents(quit);
      if (!script) {
        const auto sinceLast = [&last] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count();
        };
        double wait = refresh;
        if (!lively) {
          const double longest = engine.NeedsEveryFrame() ? kQuietFrame : kIdleWake;
          const auto due = engine.SecondsToNextDue();
          wait = std::clamp(due ? *due : longest, refresh, std::max(refresh, longest));
        }
        planned = wait;
        // Input already waiting only skips the sleep past the refresh interval.
        bool woken = !events.empty();
        while (!quit && stopRequested == 0 && !device.QuitRequested()) {
          const double left = (woken ? refresh : wait) - sinceLast();
          if (left <= 0)
            break;
          if (window->WaitEvents(left, events, quit) && !woken) {
            woken = true;
            planned = std::max(refresh, sinceLast());
          }
        }
        if (quit || stopRequested != 0 || device.QuitRequested())
          break;
      }
    }
    if (script) {
      auto scripted = script->Tick();
      events.insert(events.end(), scripted.begin(), scripted.end());
      if (script->Done()) {
        if (script->Failed()) {
          std::fprintf(stderr, "quarzel: %s\n", script->Failure().c_str());
          exitCode = 1;
        }
        break;
      }
    }
    double dt = kHeadlessFrame;
    if (paced) {
      const auto now = std::chrono::steady_clock::now();
      // Only time beyond what the loop meant to sleep is cut (a debugger pause).
      dt = std::min(planned + kMaxFrame, std::chrono::duration<double>(now - last).count());
      last = now;
    }
    if (window)
      engine.SetOutputScale(window->OutputScale());
    engine.Frame(dt, events);
    silentAudio.Advance(dt);
    if (window) {
      window->SetTextInput(engine.FocusedInput() != nullptr);
      engine.BuildDrawList(drawList);
      const bool drew = window->PresentIfChanged(drawList);
      lively = drew || !events.empty() || script != nullptr;
    } else if (paced) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (!options.screenshot.empty() && engine.Time() + 1e-9 >= options.screenshotAfter) {
      std::string error;
      if (!saveScreenshot(options.screenshot, error)) {
        std::fprintf(stderr, "quarzel: cannot save %s: %s\n", options.screenshot.c_str(),
                     error.c_str());
        exitCode = 1;
      }
      break;
    }
  }
  return exitCode;
}

}  // namespace quarzel
