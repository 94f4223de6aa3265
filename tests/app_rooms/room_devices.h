#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_services.h"
#include "app/cloud_link.h"
#include "app/offline_match_link.h"
#include "app/online_match_link.h"
#include "app/room_connection_link.h"
#include "platform/null/null_audio_device.h"
#include "platform/null/null_device_services.h"
#include "tests/app_shell/test_doubles.h"
#include "tests/online_network/integration/server_process.h"
#include "tests/platform_storage/temp_folder.h"

namespace quarzel {
class Engine;
class Harness;
class SettingsStore;
class GameManager;
class NetworkManager;
}  // namespace quarzel

namespace quarzel::test {

// One whole app (first scene, cloud client, room connection, test wallet) on a thread of
// its own. Everything that touches it goes through On(), which runs on that thread with
// the app's settings store attached and returns when done.
class ShellDevice {
 public:
  // With `onlineMatch` the app also has the online table, wired as the program wires it.
  ShellDevice(std::filesystem::path folder, std::string deploymentFile, bool onlineMatch = false);
  ~ShellDevice();
  ShellDevice(const ShellDevice&) = delete;
  ShellDevice& operator=(const ShellDevice&) = delete;

  void On(const std::function<void()>& work);
  template <typename F>
  auto Get(F f) -> decltype(f()) {
    decltype(f()) out{};
    On([&] { out = f(); });
    return out;
  }

  void Frame(double seconds);
  // Presses the control at `path` (down and up over two frames); false when not on screen.
  bool Click(const std::string& path);
  bool TypeInto(const std::string& path, const std::string& text);
  bool Active(const std::string& path);
  // Shown, on screen and still (tests/app_shell/control_ready.h).
  bool ReadyToPress(const std::string& path);
  std::string TextAt(const std::string& path);
  bool Showing(int screen);
  // Registers an account through the app's cloud client and counts it as signed in; the
  // outcome arrives over later frames, see `registered`.
  void StartRegistration(const std::string& name, const std::string& password);
  // Saves the screen as a PNG (fonts from assets/); false with a reason on stderr.
  bool Screenshot(const std::filesystem::path& file);

  // Only on the app's thread (inside On()).
  Harness& Drive() { return *harness; }
  OnlineMatchLink* Online() { return online.get(); }

  TestWallet wallet;
  // Set by StartRegistration's completions: 0 waiting, 1 done, -1 failed.
  int registered = 0;

 private:
  void Loop();
  void Start();
  void Stop();

  std::filesystem::path folder;
  std::string deploymentFile;
  bool onlineMatch = false;
  NullDeviceServices device;
  NullAudioDevice audio;
  DefaultAppServices defaults{device};
  RoomConnectionLink roomLink;
  FakeOfflineMatch match;
  RecordingShareSheet share;
  std::unique_ptr<OfflineMatchLink> offline;
  std::unique_ptr<OnlineMatchLink> online;
  BackendCloudStats cloudStats;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Harness> harness;

  std::mutex mutex;
  std::condition_variable wake;
  const std::function<void()>* job = nullptr;
  bool jobDone = false;
  bool quit = false;
  std::thread thread;
};

// One quarzel-server and two apps, A and B, each past the splash on the main menu,
// connected and signed in as its own player.
class TwoDevices : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The apps carry the online table (the online match tests).
  virtual bool WithOnlineMatch() const { return false; }

  // Lockstep real-time frames of both apps until `done` holds; false after `seconds`.
  bool Until(const std::function<bool()>& done, double seconds = 20);
  void Wait(double seconds);
  // Presses on that app once the control is shown, on screen and still (a looping clip
  // never is: past kMaxAnimationWait the press goes ahead). The control may wait on a
  // server answer, so the wait keeps real time.
  bool Press(ShellDevice& d, const std::string& path);
  bool Type(ShellDevice& d, const std::string& path, const std::string& text);
  // Main menu → online lobby.
  void OpenLobby(ShellDevice& d);
  // The lobby's message text, or "" while it is hidden.
  std::string LobbyMessage(ShellDevice& d);
  bool InRoom(ShellDevice& d);
  // The directory screenshots go to, or empty when none are asked for.
  std::filesystem::path ScreensDir() const;
  // Another app on the same server, connected and on the main menu (not signed in).
  ShellDevice& AddDevice(const std::string& name);
  struct AppFlags {
    bool connected = false;
    bool joinedRoom = false;
    bool loading = false;
    std::string roomType;
    std::string numberOfPlayers;
    std::string roomKey;
    int winningPoints = 0;
    int scene = -1;
  };
  // The flags an app's managers keep, read on that app's thread.
  AppFlags Flags(ShellDevice& d);
  // The lobby's shown rows on that app: "name|status|players|fee|join shown" each.
  std::vector<std::string> Rows(ShellDevice& d);
  // That app's room: "name players/max master=N local=N", or "" when in none.
  std::string RoomLine(ShellDevice& d);

  TempFolder folder;
  std::string deployment;
  std::vector<std::unique_ptr<ShellDevice>> extra;
  std::unique_ptr<testing::ServerProcess> server;
  std::unique_ptr<ShellDevice> a;
  std::unique_ptr<ShellDevice> b;
};

}  // namespace quarzel::test
