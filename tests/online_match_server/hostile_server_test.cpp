/*
 * Plays one real table against a second client that has no table and sends raw room calls, both
 * connected to a server process started for the test. The honest side is a full engine with
 * NetworkManager, room and table; the other is a bare transport whose callbacks wait in a queue of
 * their own. RunUntil drives both, so nothing that arrives takes effect unless it is running or
 * that queue is drained. The test seats both players, sends bad calls, compares the state with a
 * copy taken earlier, then floods the service until the second client is dropped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/game_manager.h"
#include "online/match/network_match_room.h"
#include "online/network/network_manager.h"
#include "online/network/websocket_room_transport.h"
#include "platform/engine/game_object.h"
#include "platform/engine/main_thread_queue.h"
#include "tests/online_match/match_helpers.h"
#include "tests/online_network/integration/server_process.h"

namespace quarzel {
namespace {

namespace fs = std::filesystem;
using testing::Id;
using testing::OnlinePhase;
using testing::Player;
using testing::ScriptedStock;

// Keeps region, key and coins in memory and ignores the screen requests, except that a lobby error
// fails the test.
struct Shell : NetworkShell {
  std::string region;
  std::string key;
  int coins = 1000;
  std::string StoredRegion() const override { return region; }
  void StoreRegion(const std::string& r) override { region = r; }
  std::string StoredRoomKey() const override { return key; }
  void StoreRoomKey(const std::string& k) override { key = k; }
  void ShowLoadingScreen() override {}
  void HideLoadingScreen() override {}
  void RefreshRegionMarks() override {}
  void NotifyDisconnected() override {}
  int Coins() const override { return coins; }
  void SetMatchEntryFee(int) override {}
  void ShowLobbyError(const std::string& text) override { ADD_FAILURE() << text; }
  void OpenJoinConfirmation(const std::string&, int) override {}
  void ShowOnlineMatchScreen() override {}
};

// Builds the std::string explicitly, because a bare character pointer converts to bool more
// readily than to a string and RoomValue accepts a bool too.
RoomValue S(const char* text) {
  return RoomValue(std::string(text));
}

class HostileServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // data.
    dataDir = fs::temp_directory_path() / ("quarzel-hostile-" + std::to_string(getpid()));
    fs::create_directories(dataDir);
    // Started with port 0; the port actually in use is read back below, once the server is up.
    server = std::make_unique<testing::ServerProcess>(0, dataDir.string());
    ASSERT_TRUE(server->Started());
    url.secure = false;
    url.host = "127.0.0.1";
    url.port = server->Port();
    engine.CreateObject("GameManager").AddComponent<GameManager>();
    Engine* owner = &engine;
    network = &engine.CreateObject("NetworkManager")
                   .AddComponent<NetworkManager>(
                       std::make_unique<WebSocketRoomTransport>(
                           url, NetContextOptions{},
                           [owner](std::function<void()> w) { owner->Queue().Post(std::move(w)); }),
                       shell, "eu");
    room = std::make_unique<online::NetworkMatchRoom>(*network);
    table = online::BuildOnlineTable(engine, *room, host, seats);
    room->deliver = [this](const RoomCall& call) { table.Deliver(call); };
    // Filters on the owner, so only this client's own player object starts a seat here; the other
    // player is seated by its SetUpPlayerIcon call.
    subscription = network->objectCreated.Subscribe([this](const NetworkedObject& o) {
      if (o.ownerActor == network->LocalActorNumber())
        table.gameSetup->PlayerObjectStarted(o.viewId);
    });
    // Seat 2 opens with 6-6; seat 1 then has 6-5 to play, and waits.
    table.manager->SetShuffleSource(ScriptedStock(
        {Id(6, 5), Id(0, 0), Id(1, 0), Id(2, 0), Id(2, 1), Id(3, 0), Id(3, 1), Id(6, 6)}));

    // Callbacks are posted to hostileQueue and not run where they arise, so the flags below change
    // only while the test drains that queue.
    hostile = std::make_unique<WebSocketRoomTransport>(
        url, NetContextOptions{},
        [this](std::function<void()> w) { hostileQueue.Post(std::move(w)); });
    RoomTransport::Handlers h;
    h.connected = [this](const std::string&) { hostileConnected = true; };
    h.joinedRoom = [this](const RoomState&) { hostileInRoom = true; };
    h.disconnected = [this](const std::string&) { hostileConnected = false; };
    hostile->SetHandlers(std::move(h));
  }
  // The second client goes before the server it talks to, and the server stops before its data
  // directory is deleted. A failed delete is ignored and does not fail the test.
  void TearDown() override {
    hostile.reset();
    subscription.Reset();
    room.reset();
    server.reset();
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }

  // Frames on the real clock (game time twice as fast) until `done` or the limit.
  bool RunUntil(const std::function<bool()>& done, double wallLimit = 30) {
    // The limit is in wall time: each pass sleeps 16 ms but advances the game by 33 ms. The queue
    // is drained before the condition is tested, so it sees current flags, and the last check
    // after the loop counts a success reached in the final frame.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
           wallLimit) {
      hostileQueue.Drain();
      if (done())
        return true;
      engine.Frame(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return done();
  }
  // Sent to All but not kept, so the call is not replayed to anyone who joins later.
  void Send(int view, const std::string& method, const online::RoomArgs& args) {
    hostile->SendCall(view, method, args, RpcTarget::All, false);
  }

  fs::path dataDir;
  std::unique_ptr<testing::ServerProcess> server;
  ServiceUrl url;
  Shell shell;
  Engine engine;
  NetworkManager* network = nullptr;
  std::unique_ptr<online::NetworkMatchRoom> room;
  testing::FakeMatchHost host;
  testing::FakeSeatsHost seats;
  online::OnlineTable table;
  Subscription subscription;
  // Declared before the transport that posts into it, so it is destroyed after it.
  MainThreadQueue hostileQueue;
  std::unique_ptr<WebSocketRoomTransport> hostile;
  bool hostileConnected = false;
  bool hostileInRoom = false;
};

TEST_F(HostileServer, TheHonestTableSurvivesAHostileSecondPlayerAndWinsWhenItLeaves) {
  const std::string name = "hostile-" + std::to_string(getpid());
  ASSERT_TRUE(RunUntil([&] { return network->IsConnected(); }));
  network->CreatePublicRoom(name, 2, "10");
  ASSERT_TRUE(RunUntil([&] { return network->InRoom(); }));
  const float at[3] = {0, 0, 0};
  // Creating the player object fires objectCreated, which starts the seat; the nickname PLAYER1
  // shows that seating is done.
  network->Instantiate("NetworkPlayer", at, {});
  ASSERT_TRUE(RunUntil([&] { return network->NickName() == "PLAYER1"; }));

  hostile->Connect("eu");
  ASSERT_TRUE(RunUntil([&] { return hostileConnected; }));
  hostile->JoinRoom(name);
  ASSERT_TRUE(RunUntil([&] { return hostileInRoom; }));
  // Takes seat 2 by hand, as no table runs on this side to do it. The call is kept, and its name
  // comes back in the leaving message at the end.
  hostile->SendCall(online::kSeatViewId, "SetUpPlayerIcon",
                    {S("PLAYER2"), S("Mallory"), RoomValue(1001), RoomValue()}, RpcTarget::All,
                    true);
  // The 6-6 goes down although this client sends no move for it. Seat 1 then holds 6-5, 0-0, 1-0,
  // 2-0, 2-1, 3-0 and 3-1, so 6-5 is its one tile that fits a six.
  ASSERT_TRUE(RunUntil(
      [&] {
        const auto& s = table.manager->Match().State();
        return s.phase == OnlinePhase::Playing && s.turn == Player::Player1 && s.awaitingPlacement;
      },
      60));
  // A copy, not a reference, so it keeps the position while the live state goes on. The 990 coins
  // are the starting 1000 less the entry fee of 10.
  const online::OnlineMatchState before = table.manager->Match().State();
  ASSERT_EQ(host.coins, 990);

  const int m = online::kMatchViewId;
  // Mixes moves for the wrong seat, indexes such as 0, -1 and 1000000000, an unknown direction,
  // swapped or absent arguments, an unknown method, and setup calls in mid-game.
  const std::vector<std::pair<const char*, online::RoomArgs>> calls = {
      {"RPC_MovePayer1Dominoe", {S("UP"), RoomValue(1)}},
      {"RPC_MovePayer2Dominoe", {S("UP"), RoomValue(1)}},
      {"RPC_MovePayer2Dominoe", {S("UP"), RoomValue(0)}},
      {"RPC_MovePayer2Dominoe", {S("UP"), RoomValue(-1)}},
      {"RPC_MovePayer2Dominoe", {S("DOWN"), RoomValue(10)}},
      {"RPC_MovePayer2Dominoe", {S("LEFT"), RoomValue(1000000000)}},
      {"RPC_MovePayer2Dominoe", {S("NORTH"), RoomValue(1)}},
      {"RPC_MovePayer2Dominoe", {RoomValue(true), S("1")}},
      {"RPC_MovePayer2Dominoe", {S("UP")}},
      {"RPC_Unknown", {}},
      {"RPC_SetAllPlayerDominoDeck", {RoomValue(3)}},
      {"RPC_DistributeDominoesAndStartGame", {}},
      {"RPC_StartGame", {S("TwoPlayersGame"), RoomValue(5)}},
      {"NetworkEmojiRPC", {RoomValue(1), S("PLAYER1")}},
  };
  for (const auto& [method, args] : calls)
    Send(m, method, args);
  Send(424242, "RPC_MovePayer2Dominoe", {S("UP"), RoomValue(1)});
  Send(online::kSeatViewId, "RPC_ShareRoomKey", {S("EVIL")});
  // The condition is never true, so this simply runs three seconds of frames for the calls to
  // arrive and be handled.
  RunUntil([] { return false; }, 3);
  const auto& s = table.manager->Match().State();
  EXPECT_EQ(s.hands, before.hands);
  EXPECT_EQ(s.DominoesDeck, before.DominoesDeck);
  EXPECT_EQ(s.points, before.points);
  EXPECT_EQ(s.board.centerDomino, before.board.centerDomino);
  EXPECT_EQ(s.turn, Player::Player1);
  EXPECT_EQ(host.coins, 990);
  EXPECT_EQ(seats.roomKey, "");
  // Shows that the calls did arrive: without it, the unchanged state would also pass if they had
  // been lost. The 14 listed calls set the minimum; the two sent separately may add to it.
  EXPECT_GE(table.manager->Rejections().Count(), calls.size());

  // As fast as it can: the service cuts a flooding client off, which is its leaving.
  for (int i = 0; i < 100000 && hostileConnected; ++i) {
    // The loop sees a disconnect only when the queue is drained, once per 1000 calls, so up to 999
    // more may be sent after the cut.
    Send(m, "RPC_MovePayer1Dominoe", {S("UP"), RoomValue(i)});
    if (i % 1000 == 0)
      hostileQueue.Drain();
  }
  ASSERT_TRUE(RunUntil([&] { return !host.results.empty(); }, 60));
  // Compares the whole list, so a second result would fail as well as a wrong winner.
  EXPECT_EQ(host.results, std::vector<std::string>{"PLAYER1"});
  EXPECT_EQ(host.messages, std::vector<std::string>{"Mallory left the game"});
  // The flood has moved no tile, and the win leaves the balance at 990.
  EXPECT_EQ(table.manager->Match().State().hands, before.hands);
  EXPECT_EQ(host.coins, 990);
}

}  // namespace
}  // namespace quarzel
