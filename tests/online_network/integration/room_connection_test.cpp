/*
 * Runs the network manager over a real WebSocket transport against a server child process on
 * loopback, so connecting, changing region and recovering from a lost server are tested end to
 * end. The fixture starts the server first, because the client's URL needs its port, and then
 * builds the engine objects. Transport work is posted to the engine's queue, so the tests have to
 * keep running frames, on the real clock, until the state they wait for appears in the game
 * manager or the network manager.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/game_manager.h"
#include "online/network/network_manager.h"
#include "online/network/websocket_room_transport.h"
#include "platform/engine/engine.h"
#include "tests/online_network/integration/server_process.h"

namespace quarzel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::ServerProcess;

// Keeps the region in memory; the tests read it back to see which one the manager saved, "eu" from
// the default and "asia" after a region change.
class MemoryShell : public NetworkShell {
 public:
  std::string stored;
  int disconnectNotices = 0;
  int loadingHidden = 0;
  std::string StoredRegion() const override { return stored; }
  void StoreRegion(const std::string& region) override { stored = region; }
  void ShowLoadingScreen() override {}
  void HideLoadingScreen() override { ++loadingHidden; }
  void RefreshRegionMarks() override {}
  void NotifyDisconnected() override { ++disconnectNotices; }
  // Rooms are not asked for here.
  std::string StoredRoomKey() const override { return ""; }
  void StoreRoomKey(const std::string&) override {}
  int Coins() const override { return 0; }
  void SetMatchEntryFee(int) override {}
  void ShowLobbyError(const std::string&) override {}
  void OpenJoinConfirmation(const std::string&, int) override {}
  void ShowOnlineMatchScreen() override {}
};

class RoomConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run side by side from sharing a data
    // directory.
    dataDir = fs::temp_directory_path() / ("quarzel-rooms-it-" + std::to_string(getpid()));
    fs::create_directories(dataDir);
    server = std::make_unique<ServerProcess>(0, dataDir.string());
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with `game` and
    // `network` still null.
    ASSERT_TRUE(server->Started()) << "quarzel-server did not start";
    port = server->Port();
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    ServiceUrl url;
    url.secure = false;
    url.host = "127.0.0.1";
    url.port = port;
    // The transport gets a way to post work to this engine's queue instead of running it where the
    // event arrives.
    Engine* owner = &engine;
    network =
        &engine.CreateObject("NetworkManager")
             .AddComponent<NetworkManager>(
                 std::make_unique<WebSocketRoomTransport>(
                     url, NetContextOptions{},
                     [owner](std::function<void()> work) { owner->Queue().Post(std::move(work)); }),
                 shell, "eu");
  }
  void TearDown() override {
    server.reset();
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }

  // Runs frames on the real clock until `done` or `limit`; the time it took.
  double RunUntil(const std::function<bool()>& done, double limit) {
    // `done` is asked before the limit, so a condition that already holds returns about 0 without
    // running a frame. A timeout returns -1, which is why callers test for a result of at least 0.
    const auto start = Clock::now();
    auto last = start;
    while (!done()) {
      const auto now = Clock::now();
      const double elapsed = std::chrono::duration<double>(now - start).count();
      if (elapsed > limit)
        return -1;
      // Each frame is given the real time since the one before, so engine time keeps pace with the
      // clock even when the sleep takes longer than 5 ms.
      engine.Frame(std::chrono::duration<double>(now - last).count());
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  Engine engine;
  MemoryShell shell;
  fs::path dataDir;
  std::unique_ptr<ServerProcess> server;
  std::uint16_t port = 0;
  GameManager* game = nullptr;
  NetworkManager* network = nullptr;
};

TEST_F(RoomConnectionTest, ConnectsAndReportsRegionRegionsAndRoundTrip) {
  const double took = RunUntil([&] { return game->connectedToRoomServer; }, 5);
  ASSERT_GE(took, 0) << "not connected within 5 s";
  EXPECT_EQ(game->serverName, "eu");
  EXPECT_EQ(shell.stored, "eu");
  EXPECT_TRUE(network->IsConnected());
  // The round trip comes from a ping after connecting, so it needs a wait of its own.
  ASSERT_GE(RunUntil([&] { return network->RoundTripMeasured(); }, 5), 0);
  EXPECT_GE(network->RoundTripMs(), 0);
  EXPECT_LT(network->RoundTripMs(), 1000);
  const auto& regions = network->Regions();
  for (const char* token : {"eu", "us", "asia"})
    EXPECT_NE(std::find(regions.begin(), regions.end(), token), regions.end()) << token;
}

TEST_F(RoomConnectionTest, RegionChangeReconnectsInTheNewRegion) {
  ASSERT_GE(RunUntil([&] { return game->connectedToRoomServer; }, 5), 0);
  ASSERT_TRUE(network->ChangeRegion("asia"));
  // The flag alone could still be true from the old connection; asking for the new name as well
  // makes the wait end on the new one.
  ASSERT_GE(RunUntil([&] { return game->connectedToRoomServer && game->serverName == "asia"; }, 5),
            0);
  EXPECT_EQ(shell.stored, "asia");
}

// The server going away, by a clean shutdown or a crash, and coming back on the same port.
class ServerRestart : public RoomConnectionTest, public ::testing::WithParamInterface<int> {};

TEST_P(ServerRestart, DisconnectedAtOnceThenConnectedAgainWithinTheCheck) {
  ASSERT_GE(RunUntil([&] { return game->connectedToRoomServer; }, 5), 0);
  server->Stop(GetParam());
  // The limit is one check interval, so the loss has to show no later than the periodic check
  // would find it.
  const double lost =
      RunUntil([&] { return !game->connectedToRoomServer; }, NetworkManager::kCheckDelaySeconds);
  ASSERT_GE(lost, 0) << "still reported connected after the check interval";
  EXPECT_FALSE(network->IsConnected());
  EXPECT_EQ(shell.disconnectNotices, 1);
  // A few failed attempts against the closed port.
  RunUntil([] { return false; }, 4);
  // The wait above has a condition that never holds, so it runs frames for the full 4 s and its -1
  // is ignored.
  EXPECT_FALSE(game->connectedToRoomServer);

  // The client's URL was fixed in SetUp, so the new server has to take the old port.
  server = std::make_unique<ServerProcess>(port, dataDir.string());
  ASSERT_TRUE(server->Started()) << "quarzel-server did not start again on port " << port;
  const double back = RunUntil([&] { return game->connectedToRoomServer; }, 5);
  ASSERT_GE(back, 0) << "not connected again within 5 s";
  // One check interval plus a little for the frame and the handshake.
  EXPECT_LE(back, NetworkManager::kCheckDelaySeconds + 0.5);
  EXPECT_EQ(game->serverName, "eu");
}

// SIGKILL cannot be caught, so in that case the server has no chance to close its connections in
// an orderly way.
INSTANTIATE_TEST_SUITE_P(Signals, ServerRestart, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "Shutdown" : "Crash");
                         });

}  // namespace
}  // namespace quarzel
