/*
 * Plays the room service's side against the lobby and room code: a test calls the callbacks in
 * `log.handlers`, then checks the requests the code sent back, what the recording shell was told
 * and the row objects in the scene. `SetUp` builds one engine with the network manager, the room
 * list and a canvas, and the helpers turn rooms into short entries and rows into short strings.
 * Work that waits for the engine, such as a scene load, shows up only after a call to
 * `engine.Frame`. Most tests call `Connect` first, since creating a room without a connection is
 * refused. A separate test at the end checks the shape of generated room names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
// GCC 12 reports std::regex's own std::function members as maybe-uninitialized in
// optimised sanitizer builds; the warning is false.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "engine/game_manager.h"
#include "online/lobby/create_public_room_handler.h"
#include "online/lobby/room_element.h"
#include "online/network/network_manager.h"
#include "online/rooms/network_room.h"
#include "online/rooms/room_listing_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random_source.h"
#include "platform/engine/text.h"
#include "tests/online_network/unit/fake_room_transport.h"
#include "tests/online_network/unit/recording_shells.h"

namespace quarzel {
namespace {

using ::testing::ElementsAre;
using testing::FakeRoomTransport;
using ::testing::IsEmpty;
using testing::RecordingLobby;
using testing::RecordingShell;

// Builds one list entry. Passing `std::nullopt` for `isPrivate` leaves the private mark out
// altogether, which is a different case from a mark that says false.
RoomInfo Entry(const std::string& name, int players, int max, bool open, int fee,
               std::optional<bool> isPrivate = false) {
  RoomInfo info;
  info.name = name;
  info.playerCount = players;
  info.maxPlayers = max;
  info.isOpen = open;
  info.customProperties[kEntryFeeProperty] = fee;
  // Tests whether a value was given, not what it is, so the default `false` is still written as a
  // property.
  if (isPrivate)
    info.customProperties[kPrivateRoomProperty] = *isPrivate;
  return info;
}

// Name and flag are all a removal carries; the fee and private properties stay unset, so the list
// has to match it by name.
RoomInfo Removal(const std::string& name) {
  RoomInfo info;
  info.name = name;
  info.removedFromList = true;
  return info;
}

// The room service's events arrive through a fake transport; the lobby's rows are real
// scene objects under a list area.
class RoomsTest : public ::testing::Test {
 protected:
  // The game manager is created first because `Game()` dereferences its instance unchecked. The
  // canvas is marked to survive scene loads, since `content` and the rows live under it while
  // tests move between scenes 0 and 1.
  void SetUp() override {
    engine.CreateObject("GameManager").AddComponent<GameManager>();
    GameObject& canvas = engine.CreateObject("Canvas");
    engine.DontDestroyOnLoad(canvas);
    content = &engine.CreateObject("Content", &canvas);
    GameObject& holder = engine.CreateObject("NetworkManager");
    // The manager takes ownership of the transport, but the log is a fixture member, so tests can
    // still raise events and read requests through it.
    network = &holder.AddComponent<NetworkManager>(std::make_unique<FakeRoomTransport>(log, engine),
                                                   shell, "eu");
    // The path has to match the names given to the canvas and its child above, as the list area is
    // looked up by it. Rows come from `MakeRow`, so no prefab is needed.
    listing = &holder.AddComponent<RoomListingManager>(
        "Canvas/Content", [this](GameObject& area) { return MakeRow(area); });
    holder.AddComponent<NetworkRoom>(shell, 1);
    engine.RegisterScene(0, "Main", [](Engine&) {});
    engine.RegisterScene(1, "MultiPlayer", [](Engine& e) { e.CreateObject("MultiPlayerTable"); });
    engine.Frame(0);
  }
  // The returned pointer is borrowed: the row object belongs to the engine. `Rows` relies on each
  // label created here having a `Text` component and on the join button being set.
  RoomElement* MakeRow(GameObject& area) {
    GameObject& row = engine.CreateObject("RoomElement", &area);
    auto& element = row.AddComponent<RoomElement>(lobby);
    // Pairs a child's name with the address of the row field that is to refer to it, so one loop
    // body fills three fields.
    for (auto [name, field] : {std::pair{"RoomStatus", &element.roomStatus},
                               std::pair{"PlayersStatus", &element.playersStatus},
                               std::pair{"EntryFee", &element.entryFee}}) {
      GameObject& t = engine.CreateObject(name, &row);
      t.AddComponent<Text>();
      *field = t.Handle();
    }
    element.joinButton = engine.CreateObject("JoinButton", &row).Handle();
    return &element;
  }
  // The flag is set before the event so that code reacting to the event already sees a connected
  // transport. Afterwards the log holds a "lobby" request and the shell has hidden its loading
  // screen once, which later counts include.
  void Connect() {
    log.connected = true;
    log.handlers.connected("eu");
    engine.Frame(0.1);
  }
  // "name|status|players|fee|join" for every shown row, in order.
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    // Handles are locked without a check, so the list must hold live rows alone; a stale handle
    // left in `roomsList` would crash the test here.
    for (const auto& weak : listing->roomsList) {
      auto row = weak.lock();
      auto text = [&](const std::weak_ptr<GameObject>& o) {
        return o.lock()->GetComponent<Text>()->text;
      };
      out.push_back(row->roomInfo.name + "|" + text(row->roomStatus) + "|" +
                    text(row->playersStatus) + "|" + text(row->entryFee) + "|" +
                    (row->joinButton.lock()->ActiveSelf() ? "join" : "-"));
    }
    return out;
  }
  // With `startsWholeList` false the entries are merged into the shown rows; with true they
  // replace the list, so rooms missing from them lose their rows.
  void Batch(const std::vector<RoomInfo>& rooms, bool startsWholeList = false) {
    log.handlers.roomList(rooms, startsWholeList);
    engine.Frame(0.1);
  }
  // Fills the room with actors 1 up to the higher of the two numbers: `Room("r", 2, 1)` has actors
  // 1 and 2 with actor 1 as master, while `Room("r", 1, 1)` has the local player alone as master.
  RoomState Room(const std::string& name, int local, int master) {
    RoomState state;
    state.name = name;
    state.maxPlayers = 2;
    state.localActor = local;
    state.masterActor = master;
    for (int actor = 1; actor <= std::max(local, master); ++actor)
      state.players.push_back({actor, ""});
    return state;
  }
  GameManager& Game() { return *GameManager::Instance(); }

  Engine engine;
  FakeRoomTransport::Log log;
  RecordingShell shell;
  RecordingLobby lobby;
  // These three point into objects the engine owns; `SetUp` assigns them before a test body runs.
  GameObject* content = nullptr;
  NetworkManager* network = nullptr;
  RoomListingManager* listing = nullptr;
};

TEST_F(RoomsTest, RowsFollowTheBatchesOneRowPerNamePrivateOnesNever) {
  Batch({Entry("a", 1, 2, true, 10), Entry("secret", 1, 2, true, 5, true),
         Entry("b", 2, 2, false, 20), Entry("c", 1, 2, false, 30)});
  // An open room reads WAITING and can be joined. A closed one reads PLAYING with two players and
  // GAME COMPLETED with one. The private room gets no row.
  EXPECT_THAT(Rows(), ElementsAre("a|WAITING|PLAYERS: 1/2|10|join", "b|PLAYING|PLAYERS: 2/2|20|-",
                                  "c|GAME COMPLETED|PLAYERS: 1/2|30|-"));
  // Three rows of 85 make 255; the private entry adds no height.
  EXPECT_FLOAT_EQ(content->transform.size.y, 255);
  // Rows are 85 apart from the top of the list area.
  EXPECT_FLOAT_EQ(listing->roomsList[0].lock()->Object().transform.localPosition.y, 85);
  EXPECT_FLOAT_EQ(listing->roomsList[2].lock()->Object().transform.localPosition.y, -85);
  EXPECT_EQ(listing->availableRoomList.size(), 4u) << "the batch is kept as received";

  // A repeated room replaces its row (moved to the end); a removal of an unshown room and
  // an entry without the private mark change nothing else.
  Batch({Entry("a", 2, 2, true, 10), Removal("nobody"), Entry("d", 1, 4, true, 7, std::nullopt)});
  // Room "a" is full at 2/2 yet still reads WAITING with a join button, because the status follows
  // the open flag and not the free seats.
  EXPECT_THAT(Rows(),
              ElementsAre("b|PLAYING|PLAYERS: 2/2|20|-", "c|GAME COMPLETED|PLAYERS: 1/2|30|-",
                          "a|WAITING|PLAYERS: 2/2|10|join", "d|WAITING|PLAYERS: 1/4|7|join"));
  // The new batch replaces the stored one, and its removal entry counts too: "a", "nobody" and
  // "d".
  EXPECT_EQ(listing->availableRoomList.size(), 3u);

  Batch({Removal("b"), Removal("c")});
  EXPECT_THAT(Rows(),
              ElementsAre("a|WAITING|PLAYERS: 2/2|10|join", "d|WAITING|PLAYERS: 1/4|7|join"));
  EXPECT_FLOAT_EQ(content->transform.size.y, 170);
  // One more frame before counting the children, so that a destruction put off to a later point in
  // the frame has taken effect.
  engine.Frame(0.1);
  EXPECT_EQ(content->ChildCount(), 2u) << "removed rows are destroyed";

  // A whole new list (back in the lobby) drops rows of rooms that ended meanwhile.
  Batch({Entry("e", 1, 2, true, 1)}, true);
  EXPECT_THAT(Rows(), ElementsAre("e|WAITING|PLAYERS: 1/2|1|join"));
}

TEST_F(RoomsTest, ClosedRoomOfAnotherCountKeepsItsStatusText) {
  // Starts with a row that reads WAITING, so the empty status below proves that the old text is
  // not carried over.
  Batch({Entry("a", 1, 4, true, 10)});
  Batch({Entry("a", 3, 4, false, 10)});
  // A new row starts empty; only two or one players name a closed room's state.
  EXPECT_THAT(Rows(), ElementsAre("a||PLAYERS: 3/4|10|-"));
}

TEST_F(RoomsTest, CreateSendsTheRoomOptionsAndSetsTheSeatCount) {
  network->CreatePublicRoom("12ABroom34", 2, "10");
  EXPECT_THAT(shell.errors, ElementsAre(NetworkManager::kNoConnection));
  // The empty check comes first because `back()` on an empty vector is undefined.
  EXPECT_TRUE(log.requests.empty() || log.requests.back() != "create 12ABroom34");
  Connect();
  EXPECT_THAT(log.requests, ElementsAre("lobby"));
  network->CreatePrivateRoom("Den", 3, "25");
  EXPECT_EQ(log.requests.back(), "create Den");
  EXPECT_EQ(network->roomType, "Private");
  EXPECT_EQ(shell.roomKey, "Den");
  EXPECT_EQ(Game().NumberOfPlayers, "ThreePlayersGame");
  const RoomOptions& o = log.lastOptions;
  EXPECT_EQ(o.maxPlayers, 3);
  EXPECT_TRUE(o.isVisible);
  EXPECT_TRUE(o.isOpen);
  EXPECT_EQ(IntProperty(o.customProperties, kEntryFeeProperty), 25);
  EXPECT_EQ(BoolProperty(o.customProperties, kPrivateRoomProperty), true);
  // Spelled out as literals, so a change to the property names sent to the lobby fails here.
  EXPECT_THAT(o.lobbyProperties, ElementsAre("entryfee", "privateRooom"));
  // Five has no seat count of its own, so the value set by the three-player room before it stays.
  network->CreatePublicRoom("12ABroom34", 5, "10");
  EXPECT_EQ(network->roomType, "Public");
  EXPECT_EQ(Game().NumberOfPlayers, "ThreePlayersGame") << "size 5 leaves the seat count";
  EXPECT_EQ(shell.roomKey, "Den") << "a public room stores no key";
  // The second argument is the text the player sees; the first, a code, is not shown.
  log.handlers.createRoomFailed("RoomNameTaken", "A room with this name already exists");
  EXPECT_EQ(shell.errors.back(), "A room with this name already exists");
  EXPECT_EQ(shell.loadingHidden, 2) << "once for connecting, once for the refusal";
}

// The fee arrives as text and is compared as a number: 9 coins are refused, exactly 10 are enough.
// The refused attempt never shows the loading screen, hence the single count at the end.
TEST_F(RoomsTest, ListedRoomJoinChecksTheBalance) {
  Connect();
  shell.coins = 9;
  network->JoinPublicRoom("a", "10");
  EXPECT_THAT(shell.errors, ElementsAre(NetworkManager::kNotEnoughCoins));
  shell.coins = 10;
  network->JoinPublicRoom("a", "10");
  EXPECT_EQ(log.requests.back(), "join a");
  EXPECT_EQ(network->roomType, "Public");
  EXPECT_EQ(shell.loadingShown, 1);
}

// Three look-ups with 20 coins: no fee found, a fee of 21 that is one too many, and a fee of 20
// that just fits. Only the last sets the room type and asks for confirmation.
TEST_F(RoomsTest, PrivateJoinAsksTheServiceForTheFee) {
  Connect();
  shell.coins = 20;
  network->JoinPrivateRoom("Den");
  EXPECT_EQ(log.requests.back(), "fee Den");
  EXPECT_EQ(shell.loadingShown, 1);
  log.handlers.entryFee("Den", std::nullopt);
  EXPECT_THAT(shell.errors, ElementsAre("The Room is not Correct"));
  network->JoinPrivateRoom("Den");
  log.handlers.entryFee("Den", 21);
  EXPECT_EQ(shell.errors.back(), "To Join this room you don't have 21 coins");
  EXPECT_EQ(network->roomType, "None");
  network->JoinPrivateRoom("Den");
  log.handlers.entryFee("Den", 20);
  EXPECT_THAT(shell.confirmations, ElementsAre("Den 20"));
  EXPECT_EQ(shell.matchEntryFee, 20);
  EXPECT_EQ(network->roomType, "Private");
  // Once for connecting and once for each of the three answers.
  EXPECT_EQ(shell.loadingHidden, 4);
  EXPECT_TRUE(std::count(log.requests.begin(), log.requests.end(), "join Den") == 0)
      << "the join waits for the confirmation";
}

TEST_F(RoomsTest, UnansweredFeeLookUpIsGivenUpWithAMessage) {
  Connect();
  network->JoinPrivateRoom("Den");
  // 105 steps of 0.1 advance the engine by 10.5, which must be longer than the look-up is allowed
  // to wait.
  for (int i = 0; i < 105; ++i)
    engine.Frame(0.1);
  EXPECT_THAT(shell.errors, ElementsAre(NetworkManager::kNoConnection));
  EXPECT_EQ(shell.loadingHidden, 2);
  // A late answer finds nobody waiting.
  log.handlers.entryFee("Den", 5);
  EXPECT_TRUE(shell.confirmations.empty());
}

TEST_F(RoomsTest, MasterLoadsTheMatchSceneAndALateArrivalFollowsIt) {
  Connect();
  log.handlers.joinedRoom(Room("r", 1, 1));
  EXPECT_TRUE(Game().joinedRoom);
  EXPECT_TRUE(network->IsMasterClient());
  EXPECT_EQ(log.requests.back(), "scene 1");
  // A frame runs before the check, so a load the master had queued by itself would be caught.
  engine.Frame(0.1);
  EXPECT_EQ(engine.ActiveSceneIndex(), 0) << "the master loads on the service's event too";
  log.handlers.loadScene(1);
  engine.Frame(0.1);
  EXPECT_EQ(engine.ActiveSceneIndex(), 1);
  EXPECT_EQ(shell.matchScreens, 1);
  EXPECT_EQ(log.requests.back(), "instantiate NetworkPlayer") << "the player object of the scene";
  log.handlers.leftRoom();
  EXPECT_FALSE(Game().joinedRoom);

  // A later arrival finds the scene in the room it joined and sends no load of its own,
  // only its player object once the scene is loaded.
  engine.LoadScene(0);
  engine.Frame(0.1);
  RoomState late = Room("s", 2, 1);
  late.scene = 1;
  // Marks the end of the log, so the check below sees just the requests sent after the late
  // arrival and would catch an extra "scene 1".
  const std::size_t sent = log.requests.size();
  log.handlers.joinedRoom(late);
  EXPECT_FALSE(network->IsMasterClient());
  engine.Frame(0.1);
  EXPECT_EQ(engine.ActiveSceneIndex(), 1);
  EXPECT_EQ(shell.matchScreens, 2);
  EXPECT_THAT(std::vector<std::string>(log.requests.begin() + static_cast<std::ptrdiff_t>(sent),
                                       log.requests.end()),
              ElementsAre("instantiate NetworkPlayer"));
}

TEST_F(RoomsTest, LeavingRemovesTheRowOfTheStoredKeyAndADropLeavesTheRoom) {
  Connect();
  Batch({Entry("Den", 1, 2, true, 5), Entry("other", 1, 2, true, 5)});
  // Leaving looks up the row by this key, so "Den" goes although no removal entry arrives for it.
  shell.roomKey = "Den";
  log.handlers.joinedRoom(Room("Den", 2, 1));
  log.handlers.leftRoom();
  EXPECT_THAT(Rows(), ElementsAre("other|WAITING|PLAYERS: 1/2|5|join"));

  log.handlers.joinedRoom(Room("other", 2, 1));
  ASSERT_TRUE(network->InRoom());
  log.connected = false;
  // No `leftRoom` event is raised: the disconnect alone has to clear the room and the joined flag.
  log.handlers.disconnected("ServerShutdown");
  EXPECT_FALSE(network->InRoom());
  EXPECT_FALSE(Game().joinedRoom);
}

TEST_F(RoomsTest, RoomLevelClientKeepsPlayersMasterAndCalls) {
  Connect();
  log.handlers.joinedRoom(Room("r", 2, 1));
  // Calls and master changes go into one list, so their order relative to each other is checked as
  // well.
  std::vector<std::string> seen;
  auto calls = network->callReceived.Subscribe([&](const RoomCall& c) {
    seen.push_back(c.method + " from " + std::to_string(c.senderActor));
  });
  auto master = network->masterClientSwitched.Subscribe(
      [&](int actor) { seen.push_back("master " + std::to_string(actor)); });
  log.handlers.playerNickName(2, "PLAYER2");
  EXPECT_EQ(network->NickNameOf(2), "PLAYER2");
  log.handlers.call({2, "RPC_StartGame", {std::string("TwoPlayersGame"), 100}, 1});
  log.handlers.playerLeft(1);
  // The local player is actor 2, so this makes it the master; the departure of actor 1 before it
  // leaves one player in the list.
  log.handlers.masterChanged(2);
  EXPECT_THAT(seen, ElementsAre("RPC_StartGame from 1", "master 2"));
  EXPECT_TRUE(network->IsMasterClient());
  EXPECT_EQ(network->PlayerList().size(), 1u);

  network->RPC(2, "NetworkEmojiRPC", RpcTarget::All, false, {3, std::string("PLAYER2")});
  network->RPC(5, "SetUpPlayerIcon", RpcTarget::Others, true, {std::monostate{}});
  network->CloseRoom();
  network->SetNickName("PLAYER1");
  // Covers the four requests just made. The `true` passed to the second call is what the log
  // reports as "kept".
  EXPECT_THAT(std::vector<std::string>(log.requests.end() - 4, log.requests.end()),
              ElementsAre("rpc 2 NetworkEmojiRPC all", "rpc 5 SetUpPlayerIcon others kept", "close",
                          "nick PLAYER1"));
  log.handlers.roomChanged({{kEntryFeeProperty, 10}}, false);
  EXPECT_FALSE(network->CurrentRoom()->isOpen);
  EXPECT_EQ(IntProperty(network->CurrentRoom()->customProperties, kEntryFeeProperty), 10);
}

// Both numbers run from 10 to 999 without a leading zero. The fixed seed makes the 5000 keys the
// same on each run.
TEST(GenerateAutoKey, TwoOrThreeDigitsTwoCapitalsRoomTwoOrThreeDigits) {
  RandomSource random(7);
  const std::regex shape(
      "(1[0-9]|[2-9][0-9]|[1-9][0-9]{2})[A-Z]{2}room(1[0-9]|[2-9][0-9]|[1-9][0-9]{2})");
  bool shortest = false;
  bool longest = false;
  for (int i = 0; i < 5000; ++i) {
    const std::string key = CreatePublicRoomHandler::GenerateAutoKey(random);
    ASSERT_TRUE(std::regex_match(key, shape)) << key;
    // Two digits, two capitals, "room" and two digits give 10 characters; three digits at both
    // ends give 12. Seeing both lengths shows that neither number is stuck at one width.
    shortest = shortest || key.size() == 10;
    longest = longest || key.size() == 12;
  }
  EXPECT_TRUE(shortest && longest);
}

}  // namespace
}  // namespace quarzel
