/*
 * Runs several copies of the app in one test process, each on its own thread, against one server
 * process. The test thread hands a device a job and blocks until that device has run it, so the
 * apps take turns. Engines advance by frames and harness steps, which is why the fixture's waits
 * go through Until, which steps the devices one after another. SetUp must start the server before
 * it writes the deployment file, and write that file before it creates the devices that are given
 * it.
 */
#include "tests/app_rooms/room_devices.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/assets_path.h"
#include "app/cloud_link.h"
#include "app/first_scene.h"
#include "app/preference_manager.h"
#include "app/screens/main_screen_handler.h"
#include "app/screens/online_multiplayer_screen_handler.h"
#include "app/ui_manager.h"
#include "backend/cloud/backend_manager.h"
#include "engine/game_manager.h"
#include "online/lobby/room_element.h"
#include "online/network/network_manager.h"
#include "online/rooms/room_listing_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/sdl/sdl_window.h"
#include "platform/storage/settings_store.h"
#include "tests/app_shell/control_ready.h"
#include "tests/app_shell/headless_start.h"

namespace quarzel::test {

ShellDevice::ShellDevice(std::filesystem::path folder, std::string deploymentFile, bool onlineMatch)
    : folder(std::move(folder)),
      deploymentFile(std::move(deploymentFile)),
      onlineMatch(onlineMatch) {
  // The parameter `folder` has been moved from and hides the member, so `this->` is needed to
  // reach the path that was kept.
  std::filesystem::create_directories(this->folder);
  thread = std::thread([this] { Loop(); });
  // Start runs on the new thread, and the constructor returns only when it has finished, so a
  // caller gets a device whose engine already exists.
  On([this] { Start(); });
}

// The engine is taken down on the thread that built it, and only then is that thread told to leave
// its loop and joined.
ShellDevice::~ShellDevice() {
  On([this] { Stop(); });
  {
    // `quit` is set under the mutex so that the change can't fall between Loop's test of the
    // condition and its going to sleep, which would lose the wake-up.
    std::lock_guard lock(mutex);
    quit = true;
  }
  wake.notify_all();
  thread.join();
}

void ShellDevice::Loop() {
  std::unique_lock lock(mutex);
  while (true) {
    wake.wait(lock, [this] { return quit || job != nullptr; });
    // A job still posted when `quit` is set is run first; the thread leaves on the next round,
    // when the slot is empty.
    if (job == nullptr)
      return;
    // Only one app runs at a time, so the one settings store pointer can follow it.
    PreferenceManager::UseStore(store.get());
    (*job)();
    // The slot is emptied before the caller is released, because the pointer leads to the caller's
    // function, which may be gone as soon as On returns. Both sides wait on one condition
    // variable, hence notify_all.
    job = nullptr;
    jobDone = true;
    wake.notify_all();
  }
}

// Keeps only a pointer to `work`, which stays valid because this call blocks until the job is
// done; lambdas may therefore capture the caller's locals by reference. Don't call it from inside
// a job: Loop holds the mutex while the job runs. There is one job slot, so there must be one
// caller at a time.
void ShellDevice::On(const std::function<void()>& work) {
  std::unique_lock lock(mutex);
  job = &work;
  jobDone = false;
  wake.notify_all();
  wake.wait(lock, [this] { return jobDone; });
}

// Service pointers are filled in before the first scene starts with them. `match` stands as the
// offline table unless `onlineMatch` is set, when the real link takes its place.
void ShellDevice::Start() {
  defaults.services.wallet = &wallet;
  defaults.services.room = &roomLink;
  defaults.services.offlineMatch = &match;
  defaults.services.share = &share;
  if (onlineMatch) {
    // The match screen's statistics go to the real server, as the program's do.
    defaults.services.cloudStats = &cloudStats;
    // Both tables, as in the program: one world camera must draw at a time.
    offline = std::make_unique<OfflineMatchLink>(defaults.services);
    defaults.services.offlineMatch = offline.get();
    online = std::make_unique<OnlineMatchLink>(defaults.services);
    defaults.services.onlineMatch = online.get();
  }
  StartFirstScene(folder / "settings", defaults.services, audio, store, engine, harness);
  AddBackendManager(*engine, deploymentFile, folder / "settings");
  roomLink.Build(*engine, deploymentFile);
  // The offline table is built first because the online one is given its manager.
  if (online) {
    offline->Build(*engine);
    online->Build(*engine, offline->Manager());
  }
}

// Goes in reverse of Start: the engine ends while the links its services point to still exist, and
// the preferences let go of the store before it is destroyed.
void ShellDevice::Stop() {
  harness.reset();
  engine.reset();
  online.reset();
  offline.reset();
  PreferenceManager::UseStore(nullptr);
  store.reset();
}

void ShellDevice::Frame(double seconds) {
  On([&] { engine->Frame(seconds); });
}

// False when the harness refuses the click. After an accepted one the harness steps once, before
// the caller looks at the outcome.
bool ShellDevice::Click(const std::string& path) {
  return Get([&] {
    if (!harness->Click(path))
      return false;
    harness->Step();
    return true;
  });
}

bool ShellDevice::ReadyToPress(const std::string& path) {
  // The full qualification is needed: the member of the same name hides the free function.
  return Get([&] { return ::quarzel::test::ReadyToPress(*engine, path); });
}

// Sets the text in one go, not key by key; false when the path has no object or the object has no
// TextInput.
bool ShellDevice::TypeInto(const std::string& path, const std::string& text) {
  return Get([&] {
    GameObject* o = engine->Find(path);
    auto* input = o != nullptr ? o->GetComponent<TextInput>() : nullptr;
    if (input == nullptr)
      return false;
    input->SetText(text);
    harness->Step();
    return true;
  });
}

// An object that doesn't exist counts as inactive, so a test can poll a path before it appears.
bool ShellDevice::Active(const std::string& path) {
  return Get([&] {
    GameObject* o = engine->Find(path);
    return o != nullptr && o->ActiveInHierarchy();
  });
}

std::string ShellDevice::TextAt(const std::string& path) {
  return Get([&]() -> std::string { return test::TextAt(*engine, path); });
}

bool ShellDevice::Showing(int screen) {
  return Get([&] {
    UIManager* ui = UIManager::Instance();
    return ui != nullptr && ui->IsShowing(static_cast<GameScreens>(screen));
  });
}

// Only starts the work: `registered` is 0 while it is pending, 1 after success and -1 after a
// failure at any step. Callers run frames until it is no longer 0.
void ShellDevice::StartRegistration(const std::string& name, const std::string& password) {
  registered = 0;
  On([&] {
    BackendManager* backend = BackendManager::Instance();
    if (backend == nullptr) {
      registered = -1;
      return;
    }
    User account;
    account.username = name;
    account.email = name + "@example.com";
    account.password = password;
    // The callbacks can run after this method has returned, so they take `name` and `record` by
    // value, unlike the outer job, which may use references.
    backend->RegisterUser(account, [this, name](RegisterResult r, const User&) {
      if (r != RegisterResult::Successfull) {
        registered = -1;
        return;
      }
      // The stored record carries just the name and email; the password goes to RegisterUser
      // alone.
      User record;
      record.username = name;
      record.email = name + "@example.com";
      BackendManager::Instance()->WriteUser(record, [this, record](WriteUserResult w, const User&) {
        if (w != WriteUserResult::Successfull) {
          registered = -1;
          return;
        }
        PreferenceManager::Username(record.username);
        PreferenceManager::Email(record.email);
        if (GameObject* menu = Engine::Current()->Find("Canvas/MainScreen"))
          menu->GetComponent<MainScreenHandler>()->SetHUD();
        // Set last, so a test that sees 1 also finds the preferences written and the menu
        // refreshed.
        registered = 1;
      });
    });
  });
}

// Call it only when ScreensDir is not empty, since SetUp initialises the SDL libraries only then.
// A failed save is printed to stderr and returns false.
bool ShellDevice::Screenshot(const std::filesystem::path& file) {
  return Get([&] {
    DrawList list;
    engine->BuildDrawList(list);
    std::string error;
    if (!SaveDrawListPng(list, file.string(), AssetPath("fonts/DejaVuSans.ttf"),
                         AssetPath("fonts/DejaVuSans-Bold.ttf"), error)) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
      return false;
    }
    return true;
  });
}

void TwoDevices::SetUp() {
  std::filesystem::create_directories(folder.Path() / "server");
  server = std::make_unique<testing::ServerProcess>(0, (folder.Path() / "server").string(),
                                                    "app-rooms-test-admin-credential-0123");
  ASSERT_TRUE(server->Started()) << "quarzel-server did not start";
  const std::string deployment = (folder.Path() / "deployment.json").string();
  {
    // The inner block closes the stream, so the whole file is on disk before a device starts. The
    // port is asked of the running server, as it was not chosen here.
    std::ofstream out(deployment, std::ios::trunc);
    out << R"({"cloud": {"serverUrl": "http://127.0.0.1:)" << server->Port() << R"("}})";
  }
  if (!ScreensDir().empty()) {
    std::filesystem::create_directories(ScreensDir());
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    IMG_Init(IMG_INIT_PNG);
  }
  this->deployment = deployment;
  a = std::make_unique<ShellDevice>(folder.Path() / "a", deployment, WithOnlineMatch());
  b = std::make_unique<ShellDevice>(folder.Path() / "b", deployment, WithOnlineMatch());
  for (ShellDevice* d : {a.get(), b.get()}) {
    ASSERT_TRUE(Until([d] { return d->Showing(static_cast<int>(GameScreens::MainScreen)); }, 10));
    ASSERT_TRUE(Until(
        [d] {
          return d->Get([] {
            const GameManager* game = GameManager::Instance();
            return game != nullptr && game->connectedToRoomServer;
          });
        },
        10))
        << "never connected to the room service";
  }
  a->StartRegistration("ann", "correct-horse-42");
  b->StartRegistration("bob", "correct-horse-43");
  // Waiting for "not 0" lets a failed registration end the wait at once; the two checks below then
  // tell failure from success.
  ASSERT_TRUE(Until([this] { return a->registered != 0 && b->registered != 0; }));
  ASSERT_EQ(a->registered, 1);
  ASSERT_EQ(b->registered, 1);
}

// Devices end while the server is still up, and the SDL libraries close after the last device,
// under the same condition that opened them.
void TwoDevices::TearDown() {
  extra.clear();
  a.reset();
  b.reset();
  server.reset();
  if (!ScreensDir().empty()) {
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
  }
}

// An unset variable gives an empty path, which tests read as "take no pictures".
std::filesystem::path TwoDevices::ScreensDir() const {
  const char* dir = std::getenv("QUARZEL_SCREENS_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
}

// Steps `a`, `b` and then the extra devices with the same time step, so none stands still while
// another is waited for. A null `a` or `b` is skipped.
bool TwoDevices::Until(const std::function<bool()>& done, double seconds) {
  return RealTimeFramesUntil(done, seconds, [this](double dt) {
    for (ShellDevice* d : {a.get(), b.get()}) {
      if (d != nullptr)
        d->Frame(dt);
    }
    for (const auto& d : extra)
      d->Frame(dt);
  });
}

void TwoDevices::Wait(double seconds) {
  Until([] { return false; }, seconds);
}

// Both waits ignore their result, and the click alone decides the answer. A path that never
// appears costs 10 seconds plus kMaxAnimationWait before the click is tried.
bool TwoDevices::Press(ShellDevice& d, const std::string& path) {
  Until([&] { return d.Active(path); }, 10);
  Until([&] { return d.ReadyToPress(path); }, kMaxAnimationWait);
  return d.Click(path);
}

bool TwoDevices::Type(ShellDevice& d, const std::string& path, const std::string& text) {
  return d.TypeInto(path, text);
}

// Returns void because ASSERT_TRUE needs it; a failure leaves only this function, not the test
// that called it.
void TwoDevices::OpenLobby(ShellDevice& d) {
  ASSERT_TRUE(Press(d, "Canvas/MainScreen/PlayOnlineButton"));
  ASSERT_TRUE(
      Until([&d] { return d.Showing(static_cast<int>(GameScreens::OnlineMultiplayerScreen)); }, 5));
}

std::string TwoDevices::LobbyMessage(ShellDevice& d) {
  return d.Get([]() -> std::string {
    UIManager* ui = UIManager::Instance();
    auto* lobby =
        ui != nullptr
            ? ui->Handler<OnlineMultiplayerScreenHandler>(GameScreens::OnlineMultiplayerScreen)
            : nullptr;
    if (lobby == nullptr || !lobby->Messages().IsShown())
      return "";
    return lobby->Messages().CurrentText();
  });
}

bool TwoDevices::InRoom(ShellDevice& d) {
  return d.Get([] {
    const NetworkManager* network = NetworkManager::Instance();
    return network != nullptr && network->InRoom();
  });
}

}  // namespace quarzel::test

namespace quarzel::test {

// The device joins `extra` before the wait so that Until steps it too. It is not registered, and
// the reference stays valid until TearDown, even when more devices are added.
ShellDevice& TwoDevices::AddDevice(const std::string& name) {
  extra.push_back(
      std::make_unique<ShellDevice>(folder.Path() / name, deployment, WithOnlineMatch()));
  ShellDevice& d = *extra.back();
  // EXPECT_TRUE rather than ASSERT_TRUE, since this function must return a reference.
  EXPECT_TRUE(Until(
      [&d] {
        return d.Get([] {
          const GameManager* game = GameManager::Instance();
          return game != nullptr && game->connectedToRoomServer;
        });
      },
      10));
  return d;
}

// Reads everything in one job, so no frame falls between two values. Where a manager is absent,
// its fields keep their defaults.
TwoDevices::AppFlags TwoDevices::Flags(ShellDevice& d) {
  return d.Get([] {
    AppFlags f;
    if (const GameManager* game = GameManager::Instance()) {
      f.connected = game->connectedToRoomServer;
      f.joinedRoom = game->joinedRoom;
      f.numberOfPlayers = game->NumberOfPlayers.value_or("");
    }
    if (const NetworkManager* network = NetworkManager::Instance())
      f.roomType = network->roomType;
    if (const UIManager* ui = UIManager::Instance())
      f.loading = ui->IsShowing(GameScreens::LoadingScreen);
    f.roomKey = PreferenceManager::RoomKey();
    f.winningPoints = PreferenceManager::WinningPoints();
    f.scene = Engine::Current()->ActiveSceneIndex();
    return f;
  });
}

// One line per living row: name, status, players, fee and join state. A missing label reads "?",
// so a row "den" without an EntryFee text ends in "|?|join" when its button is on.
std::vector<std::string> TwoDevices::Rows(ShellDevice& d) {
  return d.Get([] {
    std::vector<std::string> out;
    const RoomListingManager* listing = RoomListingManager::Instance();
    if (listing == nullptr)
      return out;
    for (const auto& weak : listing->roomsList) {
      auto row = weak.lock();
      if (!row)
        continue;
      auto text = [&](const char* child) {
        GameObject* o = row->Object().Find(child);
        auto* t = o != nullptr ? o->GetComponent<Text>() : nullptr;
        return t != nullptr ? t->text : std::string("?");
      };
      // ActiveSelf looks at the button's own switch, so the answer doesn't depend on whether its
      // parents are shown.
      GameObject* join = row->Object().Find("JoinButton");
      out.push_back(row->roomInfo.name + "|" + text("RoomStatus") + "|" + text("PlayersStatus") +
                    "|" + text("EntryFee") + "|" +
                    (join != nullptr && join->ActiveSelf() ? "join" : "no join"));
    }
    return out;
  });
}

// For example "den 1/2 master=1 local=1" for the sole player in a room for two; "" outside a room.
std::string TwoDevices::RoomLine(ShellDevice& d) {
  return d.Get([]() -> std::string {
    const NetworkManager* network = NetworkManager::Instance();
    const RoomState* room = network != nullptr ? network->CurrentRoom() : nullptr;
    if (room == nullptr)
      return "";
    return room->name + " " + std::to_string(room->players.size()) + "/" +
           std::to_string(room->maxPlayers) + " master=" + std::to_string(room->masterActor) +
           " local=" + std::to_string(room->localActor);
  });
}

}  // namespace quarzel::test
