#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app_services.h"
#include "app/cloud_link.h"
#include "app/offline_match_link.h"
#include "app/room_connection_link.h"
#include "app/ui_manager.h"
#include "app/wallet/coin_purchase.h"
#include "backend/cloud/cloud_records.h"
#include "engine/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/null/null_audio_device.h"
#include "platform/null/null_device_services.h"
#include "platform/storage/settings_store.h"
#include "tests/app_shell/test_doubles.h"
#include "tests/online_network/integration/server_process.h"
#include "tests/platform_storage/temp_folder.h"

namespace quarzel::test {

// The real app, headless, with its real cloud client, room connection and statistics
// writes against a quarzel-server child process on loopback. While network answers are
// awaited frames pass real time (`Until`, `Wait`); with no network work pending the test
// runs on game time, fast-forwarded (`RunUntil`, `Run`), as the shell tests do.
class CloudShellApp : public ::testing::Test {
 protected:
  struct AdminAnswer {
    int status = 0;  // 0: no answer
    std::string body;
  };
  static constexpr const char* kAdminCredential = "app-cloud-test-admin-credential-0123";

  void SetUp() override;
  void TearDown() override;

  // Builds the engine and the first scene over the settings folder; the server must run.
  void StartApp();
  // Runs at the end of StartApp, for a fixture that adds more of the app.
  virtual void AppStarted() {}
  void StopApp();
  void StartServer();
  // SIGTERM, waits for the exit; the app keeps running and notices on its own.
  void StopServer();

  AppServices& services() { return defaults.services; }
  UIManager& Ui() { return *UIManager::Instance(); }
  GameManager& Game() { return *GameManager::Instance(); }
  std::uint16_t Port() const { return port; }

  // Real-time frames until `done` holds; false after `seconds`. For waits on the network.
  bool Until(const std::function<bool()>& done, double seconds = 20);
  // Real-time frames for this long.
  void Wait(double seconds);
  // Game-time frames, fast-forwarded to each due timed call, routine deadline or animation
  // end, until `done` holds; false after `seconds` of game time. Only while no network
  // work is pending: game time then runs far ahead of the clock the answers keep.
  bool RunUntil(const std::function<bool()>& done, double seconds);
  // Game-time frames for this long, fast-forwarded.
  void Run(double seconds);
  // Presses the control as soon as it is shown, on screen and still (`ReadyToPress`);
  // false when it is not within 10 s.
  bool Press(const std::string& path);
  // The same press with no frame after it, for checking what the press itself shows
  // before a server answer can be taken in (the next frame may already hold it).
  bool PressOnly(const std::string& path);
  // Focuses the text field at `path`, replaces its text and leaves it.
  bool TypeInto(const std::string& path, const std::string& text);
  bool Active(const std::string& path) const;
  std::string TextAt(const std::string& path) const;
  bool Showing(GameScreens screen) { return Ui().IsShowing(screen); }
  // Past the splash, on the main menu, connected to the room service.
  void ToMainMenuConnected();

  // Writes `json` at /db/<path> with the admin credential; the HTTP status.
  int AdminPut(const std::string& path, const std::string& json);
  // /db/<path> read with the admin credential (null when nothing is stored there); nullopt
  // when the read failed.
  std::optional<nlohmann::json> AdminGet(const std::string& path);
  // Stores `bytes` at /files/<path> with the admin credential; the HTTP status.
  int AdminPutFile(const std::string& path, const std::string& bytes,
                   const std::string& contentType);

  // Registers an account and writes its record through the cloud client, as the sign-up
  // does, and stores the user name so the app counts as signed in; the new uid, or empty.
  std::string RegisterPlayer(const std::string& name, const std::string& email,
                             const std::string& password);
  // The same with a whole record (counts, coins) written for the new account.
  std::string RegisterPlayer(User record, const std::string& password);
  // The player's cloud record as the cloud client reads it; nullopt on a failed read.
  std::optional<User> ReadUser(const std::string& uid);

  AdminAnswer AdminRequest(const std::string& method, const std::string& target,
                           const std::string& body, const std::string& contentType);

  TempFolder folder;
  // The app's stored settings and kept sign-in, below `folder`.
  std::string settingsFolderName = "settings";
  std::string deploymentFile;
  std::unique_ptr<testing::ServerProcess> server;
  std::uint16_t port = 0;

  std::unique_ptr<SettingsStore> store;
  // The cloud client's services while the app runs.
  std::shared_ptr<ServerCloudServices> cloud;
  NullDeviceServices device;
  NullAudioDevice audio;
  DefaultAppServices defaults{device};
  BackendCloudStats cloudStats;
  RoomConnectionLink roomLink;
  TestWallet wallet;
  FakeOfflineMatch match;
  // Set before StartApp to play on the real table instead of the double.
  std::unique_ptr<OfflineMatchLink> realMatch;
  // Set before StartApp (a derived fixture's constructor, for the first start) to run the
  // real CoinPurchase instead of the TestWallet; `paymentSettings` is the deployment file's
  // "payment" object (JSON text, may be empty).
  bool realWallet = false;
  std::string paymentSettings;
  // The real wallet while it runs, else null.
  CoinPurchase* RealWallet() const { return CoinPurchase::Instance(); }
  // Rewrites the deployment file from the server port and `paymentSettings`.
  void WriteDeploymentFile();
  RecordingShareSheet share;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Harness> harness;
};

}  // namespace quarzel::test
