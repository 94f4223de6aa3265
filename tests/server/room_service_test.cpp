// The room service over real WebSockets: lobby, rooms, players, master client, scene
// following, remote calls, kept messages, private rooms, refused input and the rate limits
// that outlive a connection (per address, per account, wrong room keys).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "server/core/rate_limiter.h"
#include "tests/server/support/backend_fixture.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/room_server.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

json GameRoom(const std::string& name, int fee, bool isPrivate, int maxPlayers = 2) {
  return {{"op", "createRoom"},
          {"name", name},
          {"maxPlayers", maxPlayers},
          {"properties", {{"entryfee", fee}, {"privateRooom", isPrivate}, {"colour", "red"}}},
          {"lobbyProperties", {"entryfee", "privateRooom"}}};
}

json Rpc(const std::string& method, json args, const std::string& target = "all",
         bool kept = false) {
  return {{"op", "rpc"},  {"viewId", 2},      {"method", method},
          {"args", args}, {"target", target}, {"kept", kept}};
}

class RoomServiceTest : public ::testing::Test {
 protected:
  std::unique_ptr<RoomPeer> Peer(const std::string& region = "eu", bool lobby = false) {
    return std::make_unique<RoomPeer>(server->Port(), region, lobby);
  }
  // `peer` creates `room` and reads its joinedRoom.
  json Create(RoomPeer& peer, const json& room) {
    peer.Send(room);
    return peer.Next("joinedRoom");
  }
  json Join(RoomPeer& peer, const std::string& name) {
    peer.Send({{"op", "joinRoom"}, {"name", name}});
    return peer.Next("joinedRoom");
  }
  // The single entry of a lobby update.
  json Update(RoomPeer& peer) {
    const json list = peer.Next("roomList");
    EXPECT_EQ(list["initial"], false);
    EXPECT_EQ(list["rooms"].size(), 1u) << list.dump();
    return list["rooms"][0];
  }

  std::unique_ptr<RoomServer> server = std::make_unique<RoomServer>();
};

TEST_F(RoomServiceTest, RoomLifeFromCreationToItsEnd) {
  auto watcher = Peer("eu", true);
  auto abroad = Peer("us", true);
  auto ann = Peer("eu", true);
  ann->Send({{"op", "setNickname"}, {"nickname", "PLAYER1"}});
  json joined = Create(*ann, GameRoom("12AB room34", 10, false));
  EXPECT_EQ(joined["created"], true);
  EXPECT_EQ(joined["actorNumber"], 1);
  EXPECT_EQ(joined["seq"], 0);
  EXPECT_EQ(joined["room"]["masterActorNumber"], 1);
  EXPECT_EQ(joined["room"]["scene"], nullptr);
  EXPECT_EQ(joined["room"]["players"], (json{{{"actorNumber", 1}, {"nickname", "PLAYER1"}}}));
  EXPECT_EQ(joined["room"]["properties"]["colour"], "red");

  // The region's lobby sees the room with its published properties only; others see nothing.
  const json listed = Update(*watcher);
  EXPECT_EQ(listed, (json{{"name", "12AB room34"},
                          {"removed", false},
                          {"playerCount", 1},
                          {"maxPlayers", 2},
                          {"isOpen", true},
                          {"properties", {{"entryfee", 10}, {"privateRooom", false}}}}));
  abroad->ExpectQuiet();
  ann->ExpectQuiet();  // in a room: no room lists

  ann->Send({{"op", "loadScene"}, {"scene", 3}});
  EXPECT_EQ(ann->Next("loadScene"),
            (json{{"op", "loadScene"}, {"seq", 1}, {"actorNumber", 1}, {"scene", 3}}));

  // A late arrival finds the scene in its joinedRoom, and the players in order of arrival.
  auto ben = Peer("eu");
  ben->Send({{"op", "setNickname"}, {"nickname", "PLAYER2"}});
  joined = Join(*ben, "12AB room34");
  EXPECT_EQ(joined["created"], false);
  EXPECT_EQ(joined["actorNumber"], 2);
  EXPECT_EQ(joined["seq"], 1);
  EXPECT_EQ(joined["room"]["scene"], 3);
  EXPECT_EQ(joined["room"]["masterActorNumber"], 1);
  EXPECT_EQ(joined["room"]["players"], (json{{{"actorNumber", 1}, {"nickname", "PLAYER1"}},
                                             {{"actorNumber", 2}, {"nickname", "PLAYER2"}}}));
  EXPECT_EQ(ann->Next("playerJoined"),
            (json{{"op", "playerJoined"},
                  {"seq", 2},
                  {"player", {{"actorNumber", 2}, {"nickname", "PLAYER2"}}}}));
  EXPECT_EQ(Update(*watcher)["playerCount"], 2);
  ben->ExpectQuiet();

  // Only the master client closes the room; everyone sees it.
  ben->Send({{"op", "setRoomOptions"}, {"isOpen", false}, {"id", 4}});
  const json notMaster = ben->Refused("NotMasterClient");
  EXPECT_EQ(notMaster["request"], "setRoomOptions");
  EXPECT_EQ(notMaster["id"], 4);
  ann->Send({{"op", "setRoomOptions"}, {"isOpen", false}});
  for (RoomPeer* member : {ann.get(), ben.get()}) {
    const json changed = member->Next("roomChanged");
    EXPECT_EQ(changed["seq"], 3);
    EXPECT_EQ(changed["isOpen"], false);
    EXPECT_EQ(changed["actorNumber"], 1);
  }
  EXPECT_EQ(Update(*watcher)["isOpen"], false);
  auto late = Peer();
  late->Send({{"op", "joinRoom"}, {"name", "12AB room34"}});
  EXPECT_EQ(late->Refused("RoomClosed")["message"], "This room is closed");

  // The master leaves: it gets leftRoom and the lobby back; ben becomes master.
  ann->Send({{"op", "leaveRoom"}, {"id", 9}});
  EXPECT_EQ(ann->Next("leftRoom"), (json{{"op", "leftRoom"}, {"id", 9}, {"name", "12AB room34"}}));
  const json back = ann->InitialList();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]["playerCount"], 1);
  EXPECT_EQ(ben->Next("playerLeft"), (json{{"op", "playerLeft"}, {"seq", 4}, {"actorNumber", 1}}));
  EXPECT_EQ(ben->Next("masterChanged"),
            (json{{"op", "masterChanged"}, {"seq", 5}, {"actorNumber", 2}}));
  EXPECT_EQ(Update(*watcher)["playerCount"], 1);
  ben->Send({{"op", "setRoomProperties"}, {"properties", {{"entryfee", 20}, {"colour", nullptr}}}});
  const json changed = ben->Next("roomChanged");
  EXPECT_EQ(changed["properties"], (json{{"entryfee", 20}, {"privateRooom", false}}));
  EXPECT_EQ(Update(*watcher)["properties"]["entryfee"], 20);
  EXPECT_EQ(Update(*ann)["properties"]["entryfee"], 20);

  // The last player leaves: the room ends, leaves the list, and its name is free again.
  ben->Send({{"op", "leaveRoom"}});
  ben->Next("leftRoom");
  ben->ExpectQuiet();  // ben never joined the lobby
  for (RoomPeer* lobby : {watcher.get(), ann.get()})
    EXPECT_EQ(Update(*lobby), (json{{"name", "12AB room34"}, {"removed", true}}));
  late->Send({{"op", "joinRoom"}, {"name", "12AB room34"}});
  late->Refused("RoomNotFound");
  EXPECT_EQ(Create(*late, GameRoom("12AB room34", 5, false))["actorNumber"], 1);
  abroad->ExpectQuiet();
}

TEST_F(RoomServiceTest, MasterPassesToThePlayerPresentLongest) {
  auto a = Peer();
  auto b = Peer();
  auto c = Peer();
  auto d = Peer();
  Create(*a, GameRoom("four", 1, false, 4));
  Join(*b, "four");
  a->Next("playerJoined");
  Join(*c, "four");
  a->Next("playerJoined");
  b->Next("playerJoined");
  // b leaves and comes back with a new actor number; c is now present longest after a.
  b->Send({{"op", "leaveRoom"}});
  b->Next("leftRoom");
  EXPECT_EQ(Join(*b, "four")["actorNumber"], 4);
  Join(*d, "four");
  for (RoomPeer* p : {a.get(), c.get()}) {
    EXPECT_EQ(p->Next("playerLeft")["actorNumber"], 2);
    EXPECT_EQ(p->Next("playerJoined")["player"]["actorNumber"], 4);
  }
  b->Next("playerJoined");
  a->Next("playerJoined");
  c->Next("playerJoined");
  a->Send({{"op", "leaveRoom"}});
  a->Next("leftRoom");
  for (RoomPeer* p : {b.get(), c.get(), d.get()}) {
    EXPECT_EQ(p->Next("playerLeft")["actorNumber"], 1);
    EXPECT_EQ(p->Next("masterChanged")["actorNumber"], 3);
  }
  // A dropped connection is a leave too.
  c.reset();
  for (RoomPeer* p : {b.get(), d.get()}) {
    EXPECT_EQ(p->Next("playerLeft")["actorNumber"], 3);
    EXPECT_EQ(p->Next("masterChanged")["actorNumber"], 4);
  }
  b->Send({{"op", "loadScene"}, {"scene", 1}});
  EXPECT_EQ(d->Next("loadScene")["actorNumber"], 4);
}

TEST_F(RoomServiceTest, KeptMessagesReachALateArrivalInOrderBeforeLiveOnes) {
  auto ann = Peer();
  auto ben = Peer();
  Create(*ann, GameRoom("kept", 1, false, 3));
  ann->Send({{"op", "loadScene"}, {"scene", 1}});
  ann->Next("loadScene");
  ann->Send({{"op", "instantiate"},
             {"prefab", "NetworkPlayer"},
             {"position", {360, 540.5, 0}},
             {"rotation", {0, 0, 0, 1}}});
  const json object = ann->Next("instantiated");
  EXPECT_EQ(object["viewId"], 1000);
  EXPECT_EQ(object["actorNumber"], 1);
  EXPECT_EQ(object["data"], json::array());
  ann->Send(Rpc("SetUpPlayerIcon", {"PLAYER1", "Ann", 1000, nullptr}, "all", true));
  const json icon = ann->Next("rpc");
  ann->Send(Rpc("RPC_ShareRoomKey", {"Key42"}, "others", true));  // not back to its sender
  ann->Send(Rpc("StartAnimationrun", json::array()));             // not kept
  ann->Next("rpc");
  ann->Send({{"op", "instantiate"},
             {"prefab", "Marker"},
             {"position", {1, 2, 3}},
             {"rotation", {0, 0, 0, 1}},
             {"data", {7, "x", true}}});
  EXPECT_EQ(ann->Next("instantiated")["viewId"], 1001);

  const json joined = Join(*ben, "kept");
  EXPECT_EQ(joined["seq"], 6);
  EXPECT_EQ(joined["room"]["scene"], 1);
  const json first = ben->Next("instantiated");
  EXPECT_EQ(first, object);
  EXPECT_EQ(ben->Next("rpc"), icon);
  const json key = ben->Next("rpc");
  EXPECT_EQ(key["method"], "RPC_ShareRoomKey");
  EXPECT_EQ(key["seq"], 4);
  EXPECT_EQ(key["kept"], true);
  const json marker = ben->Next("instantiated");
  EXPECT_EQ(marker["seq"], 6);
  EXPECT_EQ(marker["data"], (json{7, "x", true}));
  ann->Next("playerJoined");

  // Live messages come after the replay, numbered after the joinedRoom's seq.
  ann->Send(Rpc("SetUpPlayerIcon", {"PLAYER2", "Ben", 1002, "uid"}, "all", true));
  EXPECT_EQ(ben->Next("rpc")["seq"], 8);
  ben->ExpectQuiet();
  auto cleo = Peer();
  Join(*cleo, "kept");
  std::vector<int> replayed;
  for (int i = 0; i < 5; ++i) {
    const std::optional<json> m = cleo->Socket().Receive();
    ASSERT_TRUE(m);
    replayed.push_back((*m)["seq"]);
  }
  EXPECT_EQ(replayed, (std::vector<int>{2, 3, 4, 6, 8}));
  cleo->ExpectQuiet();
}

TEST_F(RoomServiceTest, EveryMemberSeesOneOrderOfTheRoomsMessages) {
  constexpr int players = 3;
  constexpr int perPlayer = 60;
  std::vector<std::unique_ptr<RoomPeer>> peers;
  peers.reserve(players);
  for (int i = 0; i < players; ++i)
    peers.push_back(Peer());
  Create(*peers[0], GameRoom("order", 1, false, players));
  for (int i = 1; i < players; ++i) {
    Join(*peers[i], "order");
    for (int k = 0; k < i; ++k)
      peers[k]->Next("playerJoined");
  }
  // Each player sends its whole burst at once from its own thread, then reads everything.
  std::vector<std::vector<std::pair<int, int>>> seen(players);
  std::vector<std::thread> threads;
  threads.reserve(players);
  for (int i = 0; i < players; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < perPlayer; ++n)
        peers[i]->Send(Rpc("Count", {n}, "all"));
      for (int n = 0; n < players * perPlayer; ++n) {
        const std::optional<json> m = peers[i]->Socket().Receive();
        if (!m)
          return;
        seen[i].emplace_back((*m)["actorNumber"].get<int>(), (*m)["args"][0].get<int>());
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  ASSERT_EQ(seen[0].size(), static_cast<std::size_t>(players * perPlayer));
  for (int i = 1; i < players; ++i)
    EXPECT_EQ(seen[i], seen[0]) << "member " << i << " saw another order";
  std::vector<int> next(players + 1, 0);
  for (const auto& [actor, n] : seen[0])
    EXPECT_EQ(n, next[actor]++) << "each sender's messages stay in its own order";
}

TEST_F(RoomServiceTest, TheSenderStampCannotBeForged) {
  auto ann = Peer();
  auto ben = Peer();
  Create(*ann, GameRoom("stamp", 1, false));
  Join(*ben, "stamp");
  ann->Next("playerJoined");
  json forged = Rpc("RPC_MovePayer1Dominoe", {"UP", 1}, "others");
  forged["actorNumber"] = 1;
  forged["seq"] = 99;
  forged["sender"] = 1;
  ben->Send(forged);
  const json got = ann->Next("rpc");
  EXPECT_EQ(got["actorNumber"], 2);
  EXPECT_EQ(got["seq"], 2);
  EXPECT_FALSE(got.contains("sender"));
  ben->ExpectQuiet();  // "others" does not come back
  json forgedObject = {{"op", "instantiate"},      {"prefab", "P"},    {"position", {0, 0, 0}},
                       {"rotation", {0, 0, 0, 1}}, {"actorNumber", 1}, {"viewId", 5}};
  ben->Send(forgedObject);
  const json object = ann->Next("instantiated");
  EXPECT_EQ(object["actorNumber"], 2);
  EXPECT_EQ(object["viewId"], 1000);
}

TEST_F(RoomServiceTest, PrivateRoomsAreNeverListedButTheirFeeIsFoundByExactName) {
  auto watcher = Peer("eu", true);
  auto owner = Peer("eu", true);
  Create(*owner, GameRoom("Key42", 25, true));
  watcher->ExpectQuiet();
  auto openOwner = Peer();
  Create(*openOwner, GameRoom("open one", 7, false));
  EXPECT_EQ(Update(*watcher)["name"], "open one");

  auto seeker = Peer();
  seeker->Send({{"op", "joinLobby"}});
  seeker->Next("joinedLobby");
  const json list = seeker->InitialList();
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["name"], "open one");

  struct Lookup {
    std::string name;
    bool found;
    json fee;
  };
  const Lookup lookups[] = {{"Key42", true, 25},
                            {"key42", false, nullptr},
                            {"KEY42", false, nullptr},
                            {"Key42 ", false, nullptr},
                            {"open one", true, 7}};
  for (const Lookup& l : lookups) {
    seeker->Send({{"op", "getRoomEntryFee"}, {"name", l.name}, {"id", 3}});
    EXPECT_EQ(seeker->Next("roomEntryFee"), (json{{"op", "roomEntryFee"},
                                                  {"id", 3},
                                                  {"name", l.name},
                                                  {"found", l.found},
                                                  {"entryfee", l.fee}}))
        << l.name;
  }
  auto abroad = Peer("us");
  abroad->Send({{"op", "getRoomEntryFee"}, {"name", "Key42"}});
  EXPECT_EQ(abroad->Next("roomEntryFee")["found"], false) << "rooms are per region";

  // A random join never lands in a private room; the exact key joins it.
  auto random = Peer();
  random->Send({{"op", "joinRandomRoom"}});
  EXPECT_EQ(random->Next("joinedRoom")["room"]["name"], "open one");
  auto unlucky = Peer();
  unlucky->Send({{"op", "joinRandomRoom"}, {"id", 1}});
  EXPECT_EQ(unlucky->Refused("NoRoomAvailable")["request"], "joinRandomRoom");
  EXPECT_EQ(Update(*seeker)["playerCount"], 2) << "\"open one\" filled up";
  EXPECT_EQ(Join(*seeker, "Key42")["room"]["properties"]["privateRooom"], true);
  owner->Next("playerJoined");

  // The room's master turning it private later takes it off every list.
  EXPECT_EQ(Update(*watcher)["playerCount"], 2);
  auto host = Peer();
  Create(*host, GameRoom("later private", 3, false));
  EXPECT_EQ(Update(*watcher)["name"], "later private");
  host->Send({{"op", "setRoomProperties"}, {"properties", {{"privateRooom", true}}}});
  host->Next("roomChanged");
  EXPECT_EQ(Update(*watcher), (json{{"name", "later private"}, {"removed", true}}));
  watcher->ExpectQuiet();
}

TEST_F(RoomServiceTest, RandomJoinTakesTheOldestOpenRoomWithASeat) {
  auto a = Peer();
  auto b = Peer();
  auto c = Peer();
  Create(*a, GameRoom("first", 1, false));
  Create(*b, GameRoom("second", 1, false));
  Create(*c, GameRoom("third", 1, false));
  b->Send({{"op", "setRoomOptions"}, {"isOpen", false}});
  b->Next("roomChanged");
  const std::string expected[] = {"first", "third"};
  std::vector<std::unique_ptr<RoomPeer>> joiners;
  for (const std::string& name : expected) {
    joiners.push_back(Peer());
    joiners.back()->Send({{"op", "joinRandomRoom"}});
    EXPECT_EQ(joiners.back()->Next("joinedRoom")["room"]["name"], name);
  }
  auto last = Peer();
  last->Send({{"op", "joinRandomRoom"}});
  EXPECT_EQ(last->Refused("NoRoomAvailable")["message"], "No open room to join");
}

TEST_F(RoomServiceTest, NicknamesReachEveryMemberAndLaterArrivals) {
  auto ann = Peer();
  auto ben = Peer();
  Create(*ann, GameRoom("names", 1, false, 3));
  Join(*ben, "names");
  ann->Next("playerJoined");
  ben->Send({{"op", "setNickname"}, {"nickname", "PLAYER2"}});
  for (RoomPeer* p : {ann.get(), ben.get()}) {
    EXPECT_EQ(
        p->Next("playerChanged"),
        (json{{"op", "playerChanged"}, {"seq", 2}, {"actorNumber", 2}, {"nickname", "PLAYER2"}}));
  }
  auto cleo = Peer();
  EXPECT_EQ(Join(*cleo, "names")["room"]["players"][1]["nickname"], "PLAYER2");
}

TEST_F(RoomServiceTest, HostileInputIsRefusedWithItsCodeAndChangesNothing) {
  auto ann = Peer();
  auto ben = Peer();
  auto watcher = Peer("eu", true);
  auto outsider = Peer();
  const json joined = Create(*ann, GameRoom("target", 10, false));
  Update(*watcher);
  Join(*ben, "target");
  ann->Next("playerJoined");
  Update(*watcher);
  auto other = Peer();
  Create(*other, GameRoom("elsewhere", 1, false));
  Update(*watcher);

  const std::string long65(65, 'n');
  const std::string euro64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i)
      s += "\xE2\x82\xAC";
    return s;
  }();
  json manyKeys = json::object();
  for (int i = 0; i < 33; ++i)
    manyKeys["k" + std::to_string(i)] = i;
  json bigValues = json::object();
  for (int i = 0; i < 5; ++i)
    bigValues["k" + std::to_string(i)] = std::string(1000, 'v');
  const std::string deepArray = std::string(20000, '[') + std::string(20000, ']');
  const std::string deepArgs =
      R"({"op":"rpc","viewId":2,"method":"M","target":"all","args":[)" + deepArray + "]}";
  json manyArgs = json::array();
  for (int i = 0; i < 33; ++i)
    manyArgs.push_back(i);

  struct Case {
    std::string what;
    RoomPeer* from;
    json message;
    std::string code;
  };
  const Case cases[] = {
      {"not json", ann.get(), "{not json", "BadMessage"},
      {"deeply nested array", ann.get(), deepArray, "BadMessage"},
      {"deeply nested argument", ann.get(), deepArgs, "BadMessage"},
      {"no op", ann.get(), {{"name", "x"}}, "BadMessage"},
      {"id not a number", ann.get(), {{"op", "regions"}, {"id", "x"}}, "BadMessage"},
      {"unknown op", ann.get(), {{"op", "becomeMaster"}}, "UnknownOperation"},
      {"second room", ann.get(), GameRoom("another", 1, false), "AlreadyInRoom"},
      {"join while in a room",
       ben.get(),
       {{"op", "joinRoom"}, {"name", "elsewhere"}},
       "AlreadyInRoom"},
      {"random while in a room", ben.get(), {{"op", "joinRandomRoom"}}, "AlreadyInRoom"},
      {"call outside a room", outsider.get(), Rpc("RPC_StartGame", {"TwoPlayersGame", 100}),
       "NotInRoom"},
      {"object outside a room",
       outsider.get(),
       {{"op", "instantiate"},
        {"prefab", "P"},
        {"position", {0, 0, 0}},
        {"rotation", {0, 0, 0, 1}}},
       "NotInRoom"},
      {"leave outside a room", outsider.get(), {{"op", "leaveRoom"}}, "NotInRoom"},
      {"properties outside a room",
       outsider.get(),
       {{"op", "setRoomProperties"}, {"properties", {{"entryfee", 0}}}},
       "NotInRoom"},
      {"taken name", outsider.get(), GameRoom("target", 1, false), "RoomNameTaken"},
      {"missing room", outsider.get(), {{"op", "joinRoom"}, {"name", "Target"}}, "RoomNotFound"},
      {"full room", outsider.get(), {{"op", "joinRoom"}, {"name", "target"}}, "RoomFull"},
      {"name of 65 characters", outsider.get(), GameRoom(long65, 1, false), "BadName"},
      {"name with a newline", outsider.get(), GameRoom("two\nlines", 1, false), "BadName"},
      {"name with DEL", outsider.get(), GameRoom("a\x7f", 1, false), "BadName"},
      {"name with U+0085", outsider.get(), GameRoom("a\xC2\x85", 1, false), "BadName"},
      {"empty name", outsider.get(), GameRoom("", 1, false), "BadName"},
      {"name not a string", outsider.get(), {{"op", "joinRoom"}, {"name", 5}}, "BadMessage"},
      {"one seat", outsider.get(), GameRoom("solo", 1, false, 1), "BadRoomOptions"},
      {"five seats", outsider.get(), GameRoom("crowd", 1, false, 5), "BadRoomOptions"},
      {"seats as text",
       outsider.get(),
       {{"op", "createRoom"}, {"name", "t"}, {"maxPlayers", "2"}},
       "BadMessage"},
      {"too many properties",
       outsider.get(),
       {{"op", "createRoom"}, {"name", "t"}, {"maxPlayers", 2}, {"properties", manyKeys}},
       "PropertiesTooLarge"},
      {"properties too big",
       outsider.get(),
       {{"op", "createRoom"}, {"name", "t"}, {"maxPlayers", 2}, {"properties", bigValues}},
       "PropertiesTooLarge"},
      {"float property",
       outsider.get(),
       {{"op", "createRoom"}, {"name", "t"}, {"maxPlayers", 2}, {"properties", {{"f", 1.5}}}},
       "BadMessage"},
      {"lobby key twice",
       outsider.get(),
       {{"op", "createRoom"},
        {"name", "t"},
        {"maxPlayers", 2},
        {"lobbyProperties", {"entryfee", "entryfee"}}},
       "BadRoomOptions"},
      {"lookup of a long name",
       outsider.get(),
       {{"op", "getRoomEntryFee"}, {"name", long65}},
       "BadName"},
      {"non-master closes",
       ben.get(),
       {{"op", "setRoomOptions"}, {"isOpen", false}},
       "NotMasterClient"},
      {"non-master properties",
       ben.get(),
       {{"op", "setRoomProperties"}, {"properties", {{"entryfee", 0}}}},
       "NotMasterClient"},
      {"non-master scene", ben.get(), {{"op", "loadScene"}, {"scene", 2}}, "NotMasterClient"},
      {"options without a field", ann.get(), {{"op", "setRoomOptions"}}, "BadMessage"},
      {"master grows properties past the bound",
       ann.get(),
       {{"op", "setRoomProperties"}, {"properties", manyKeys}},
       "PropertiesTooLarge"},
      {"property key with a tab",
       ann.get(),
       {{"op", "setRoomProperties"}, {"properties", {{"a\tb", 1}}}},
       "BadName"},
      {"negative scene", ann.get(), {{"op", "loadScene"}, {"scene", -1}}, "BadMessage"},
      {"scene as text", ann.get(), {{"op", "loadScene"}, {"scene", "1"}}, "BadMessage"},
      {"view id as text",
       ann.get(),
       {{"op", "rpc"}, {"viewId", "2"}, {"method", "M"}, {"target", "all"}},
       "BadMessage"},
      {"view id past 32 bits",
       ann.get(),
       {{"op", "rpc"}, {"viewId", 4294967296LL}, {"method", "M"}, {"target", "all"}},
       "BadMessage"},
      {"method of 65 characters", ann.get(), Rpc(long65, json::array()), "BadName"},
      {"method of 64 three-byte characters fits but target is wrong", ann.get(),
       Rpc(euro64, json::array(), "everyone"), "BadMessage"},
      {"float argument", ann.get(), Rpc("M", {1.5}), "BadMessage"},
      {"argument past 32 bits", ann.get(), Rpc("M", {2147483648LL}), "BadMessage"},
      {"array argument", ann.get(), Rpc("M", {{1, 2}}), "BadMessage"},
      {"object argument", ann.get(), Rpc("M", {{{"a", 1}}}), "BadMessage"},
      {"33 arguments", ann.get(), Rpc("M", manyArgs), "BadMessage"},
      {"long string argument", ann.get(), Rpc("M", {std::string(4097, 's')}), "BadMessage"},
      {"kept as text",
       ann.get(),
       {{"op", "rpc"}, {"viewId", 2}, {"method", "M"}, {"target", "all"}, {"kept", "yes"}},
       "BadMessage"},
      {"position of two numbers",
       ann.get(),
       {{"op", "instantiate"}, {"prefab", "P"}, {"position", {0, 0}}, {"rotation", {0, 0, 0, 1}}},
       "BadMessage"},
      {"nickname of 65 characters",
       ann.get(),
       {{"op", "setNickname"}, {"nickname", long65}},
       "BadName"},
      {"nickname as a number", ann.get(), {{"op", "setNickname"}, {"nickname", 1}}, "BadMessage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.message.is_string()) {
      c.from->Socket().SendText(c.message.get<std::string>());
    } else {
      json message = c.message;
      message["id"] = 77;
      if (c.what == "id not a number")
        message["id"] = "x";
      c.from->Send(message);
    }
    const json error = c.from->Refused(c.code);
    EXPECT_FALSE(error.value("message", "").empty());
    if (c.message.is_object() && c.message.contains("op") && c.what != "id not a number") {
      EXPECT_EQ(error["request"], c.message["op"]);
      EXPECT_EQ(error["id"], 77);
    }
  }
  // Nothing reached the other member or the lobby, and the room is as it was: the next
  // event is numbered right after the join and shows the original properties.
  ben->ExpectQuiet(std::chrono::milliseconds(50));
  watcher->ExpectQuiet(std::chrono::milliseconds(50));
  ann->Send(Rpc("Probe", {1}, "others"));
  const json probe = ben->Next("rpc");
  EXPECT_EQ(probe["seq"], 2);
  ann->Send({{"op", "setRoomProperties"}, {"properties", json::object()}});
  EXPECT_EQ(ann->Next("roomChanged")["properties"], joined["room"]["properties"]);
  EXPECT_EQ(ben->Next("roomChanged")["isOpen"], true);
  auto fresh = Peer();
  fresh->Send({{"op", "getRoomEntryFee"}, {"name", "target"}});
  EXPECT_EQ(fresh->Next("roomEntryFee")["entryfee"], 10);
}

TEST_F(RoomServiceTest, ATextFrameThatIsNotUtf8ClosesOnlyItsOwnConnection) {
  auto ann = Peer();
  auto ben = Peer();
  Create(*ann, GameRoom("utf", 1, false));
  Join(*ben, "utf");
  ann->Next("playerJoined");
  ben->Socket().SendText("{\"op\":\"setNickname\",\"nickname\":\"a\xFF\"}");
  EXPECT_TRUE(ben->Socket().WaitClosed()) << "the WebSocket layer refuses the frame";
  EXPECT_EQ(ann->Next("playerLeft")["actorNumber"], 2);
  ann->Send(Rpc("Alive", json::array()));
  EXPECT_EQ(ann->Next("rpc")["method"], "Alive");
}

TEST(RoomLimitsTest, TheKeptLogRefusesPastItsBoundAndLiveCallsGoOn) {
  RoomLimits limits;
  limits.maxKeptEntries = 3;
  RoomServer server(limits);
  RoomPeer ann(server.Port(), "eu");
  RoomPeer ben(server.Port(), "eu");
  ann.Send(GameRoom("log", 1, false));
  ann.Next("joinedRoom");
  ann.Send({{"op", "instantiate"},
            {"prefab", "P"},
            {"position", {0, 0, 0}},
            {"rotation", {0, 0, 0, 1}}});
  ann.Next("instantiated");
  for (int i = 0; i < 2; ++i) {
    ann.Send(Rpc("K", {i}, "all", true));
    ann.Next("rpc");
  }
  ann.Send(Rpc("K", {2}, "all", true));
  EXPECT_EQ(ann.Refused("KeptLogFull")["message"], "This room keeps no more messages");
  ann.Send({{"op", "instantiate"},
            {"prefab", "P"},
            {"position", {0, 0, 0}},
            {"rotation", {0, 0, 0, 1}}});
  ann.Refused("KeptLogFull");
  ann.Send(Rpc("Live", {3}));
  EXPECT_EQ(ann.Next("rpc")["seq"], 4) << "refused messages take no number";
  ben.Send({{"op", "joinRoom"}, {"name", "log"}});
  EXPECT_EQ(ben.Next("joinedRoom")["seq"], 4);
  for (int i = 0; i < 3; ++i)
    EXPECT_LE(ben.Socket().Receive()->at("seq"), 3);
  ben.ExpectQuiet();
}

TEST(RoomLimitsTest, AFlooderIsCutOffWithoutDisturbingItsRoom) {
  RoomLimits limits;
  limits.messagesPerSecond = 5;
  limits.messageBurst = 20;
  RoomServer server(limits);
  RoomPeer ann(server.Port(), "eu");
  RoomPeer flooder(server.Port(), "eu");
  ann.Send(GameRoom("calm", 1, false, 3));
  ann.Next("joinedRoom");
  flooder.Send({{"op", "joinRoom"}, {"name", "calm"}});
  flooder.Next("joinedRoom");
  ann.Next("playerJoined");
  for (int i = 0; i < 40; ++i)
    flooder.Send(Rpc("Spam", {i}, "others"));
  EXPECT_EQ(flooder.Next("disconnected")["cause"], "Flooding");
  EXPECT_TRUE(flooder.Socket().WaitClosed());

  // The burst let the join and about 19 calls through; then the flooder left the room.
  int relayed = 0;
  json m = ann.Next("rpc");
  while (m.value("op", "") == "rpc") {
    EXPECT_EQ(m["args"][0], relayed);
    ++relayed;
    m = *ann.Socket().Receive();
  }
  EXPECT_GE(relayed, 19);
  EXPECT_LE(relayed, 21);
  EXPECT_EQ(m, (json{{"op", "playerLeft"}, {"seq", relayed + 2}, {"actorNumber", 2}}));
  ann.Send(Rpc("StillHere", json::array()));
  EXPECT_EQ(ann.Next("rpc")["method"], "StillHere");
  EXPECT_NE(server.MetricsText().find("quarzel_room_messages_refused_total{cause=\"Flooding\"} 1"),
            std::string::npos);
}

TEST(RoomLimitsTest, TheWholeListComesInBatchesOfTheBound) {
  RoomLimits limits;
  limits.roomListBatch = 2;
  RoomServer server(limits);
  std::vector<std::unique_ptr<RoomPeer>> owners;
  for (int i = 0; i < 5; ++i) {
    owners.push_back(std::make_unique<RoomPeer>(server.Port(), "eu"));
    owners.back()->Send(GameRoom("room " + std::to_string(i), i + 1, false));
    owners.back()->Next("joinedRoom");
  }
  RoomPeer watcher(server.Port(), "eu");
  watcher.Send({{"op", "joinLobby"}});
  watcher.Next("joinedLobby");
  std::vector<std::size_t> sizes;
  std::vector<std::string> names;
  for (bool more = true; more;) {
    const json batch = watcher.Next("roomList");
    sizes.push_back(batch["rooms"].size());
    for (const json& entry : batch["rooms"])
      names.push_back(entry["name"]);
    more = batch["more"];
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 1}));
  EXPECT_EQ(names, (std::vector<std::string>{"room 0", "room 1", "room 2", "room 3", "room 4"}))
      << "oldest first";
}

TEST(RoomLimitsTest, MetricsCountRoomsPlayersAndMessagesPerRegion) {
  RoomServer server;
  RoomPeer ann(server.Port(), "eu");
  RoomPeer ben(server.Port(), "eu");
  RoomPeer cleo(server.Port(), "us");
  ann.Send(GameRoom("m", 1, false));
  ann.Next("joinedRoom");
  ben.Send({{"op", "joinRoom"}, {"name", "m"}});
  ben.Next("joinedRoom");
  cleo.Send(GameRoom("m", 1, false));
  cleo.Next("joinedRoom");
  for (int i = 0; i < 3; ++i) {
    ann.Send(Rpc("M", {i}, "others"));
    ben.Next("rpc");
  }
  cleo.Send(Rpc("M", {1.5}));
  cleo.Refused("BadMessage");
  const std::string text = server.MetricsText();
  for (const std::string line :
       {"quarzel_rooms{region=\"eu\"} 1", "quarzel_rooms{region=\"us\"} 1",
        "quarzel_room_players{region=\"eu\"} 2", "quarzel_room_players{region=\"us\"} 1",
        "quarzel_room_connections{region=\"eu\"} 2",
        "quarzel_room_messages_relayed_total{region=\"eu\"} 3",
        "quarzel_room_messages_refused_total{cause=\"BadMessage\"} 1"}) {
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
  }
}

// What one address's sockets get through when they flood a room and reconnect each time
// they are cut: at most the address bucket, however many reconnects; sockets of distinct
// addresses each have their own.
TEST(RoomLimitsTest, ReconnectingSocketsOfOneAddressShareItsBucket) {
  constexpr int rounds = 4;
  constexpr int callsPerRound = 20;
  constexpr int addressBurst = 40;
  RoomLimits limits;
  limits.messagesPerSecond = 1;
  limits.messageBurst = 1000;  // one socket alone is never the cause
  limits.addressMessagesPerSecond = 1;
  limits.addressMessageBurst = addressBurst;
  struct Case {
    std::string what;
    std::vector<std::string> from;  // the address of each reconnect
    bool shared;
  };
  const Case cases[] = {
      {"every reconnect from one address",
       {"127.0.0.3", "127.0.0.3", "127.0.0.3", "127.0.0.3"},
       true},
      {"each reconnect from an address of its own",
       {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManualClock clock;
    RoomServer server(limits, clock.Function());
    RoomPeer ann(server.Port(), "eu", false, "127.0.0.2");
    ann.Send(GameRoom("target", 1, false, 4));
    ann.Next("joinedRoom");

    int relayed = 0;
    int cutAtJoin = 0;
    for (const std::string& from : c.from) {
      auto flooder = std::make_unique<RoomPeer>(server.Port(), "eu", false, from);
      flooder->Send({{"op", "joinRoom"}, {"name", "target"}});
      const std::optional<json> answer = flooder->Socket().Receive();
      ASSERT_TRUE(answer);
      if ((*answer)["op"] == "disconnected") {
        EXPECT_EQ((*answer)["cause"], "Flooding");
        EXPECT_TRUE(flooder->Socket().WaitClosed());
        ++cutAtJoin;
        continue;
      }
      ASSERT_EQ((*answer)["op"], "joinedRoom") << answer->dump();
      for (int i = 0; i < callsPerRound; ++i)
        flooder->Send(Rpc("Spam", {i}, "all"));
      // Its own copies come back until it is cut (or all of them when it is not); then it
      // drops, as a flooding client would to come back at once.
      for (int back = 0; back < callsPerRound;) {
        const std::optional<json> m = flooder->Socket().Receive();
        if (!m || (*m)["op"] == "disconnected")
          break;
        back += (*m)["op"] == "rpc";
      }
      flooder.reset();
      ann.Next("playerJoined");
      json m = ann.Next("rpc");
      while (m.value("op", "") == "rpc") {
        ++relayed;
        m = ann.Socket().Receive().value_or(json::object());
      }
      EXPECT_EQ(m["op"], "playerLeft") << m.dump();
    }

    if (c.shared) {
      // Each joinRoom that got in took a token too.
      EXPECT_LE(relayed, addressBurst);
      EXPECT_GE(relayed, addressBurst - rounds);
      EXPECT_GE(cutAtJoin, 1) << "a fresh socket finds the address's bucket as it was left";
      EXPECT_NE(server.MetricsText().find("quarzel_room_floods_total{limit=\"address\"}"),
                std::string::npos);
      // A rate, not a ban: once the bucket has refilled, the address gets in again.
      clock.Advance(std::chrono::seconds(5));
      auto later = std::make_unique<RoomPeer>(server.Port(), "eu", false, "127.0.0.3");
      later->Send({{"op", "joinRoom"}, {"name", "target"}});
      later->Next("joinedRoom");
      ann.Next("playerJoined");
      later.reset();
      ann.Next("playerLeft");
    } else {
      EXPECT_EQ(relayed, rounds * callsPerRound);
      EXPECT_EQ(cutAtJoin, 0);
      EXPECT_EQ(server.MetricsText().find("quarzel_room_floods_total"), std::string::npos);
    }
    // The member's own address was never drawn on by the flood.
    ann.Send(Rpc("StillHere", json::array()));
    EXPECT_EQ(ann.Next("rpc")["method"], "StillHere");
  }
}

// A connection as the service sees it, without a network: what it was sent, and whether
// it was closed.
class MemoryPeer : public WebSocketPeer {
 public:
  MemoryPeer(std::string address, std::string account)
      : address(std::move(address)), account(std::move(account)) {}
  void Send(std::string text) override { inbox.push_back(json::parse(text)); }
  void Close() override { closed = true; }
  const std::string& Address() const override { return address; }
  const std::string& Account() const override { return account; }
  void SetFeed(std::shared_ptr<WebSocketFeed>) override {}  // these tests never watch the lobby
  void WakeFeed() override {}

  int Count(const std::string& op) const {
    return static_cast<int>(
        std::count_if(inbox.begin(), inbox.end(), [&](const json& m) { return m["op"] == op; }));
  }

  std::vector<json> inbox;
  bool closed = false;

 private:
  std::string address;
  std::string account;
};

// The account that a connection proved at the upgrade keys a bucket of its own, shared by
// all its connections wherever they come from: for frames and for wrong room keys alike.
TEST(RoomLimitsTest, TheConnectionsOfOneAccountShareItsBuckets) {
  constexpr int perConnection = 20;
  RoomLimits limits;
  limits.messageBurst = 1000;
  limits.addressMessageBurst = 1000;
  limits.addressGuessBurst = 1000;
  limits.accountMessageBurst = 30;
  limits.accountGuessBurst = 6;
  struct Side {
    std::string address;
    std::string account;
  };
  struct Case {
    std::string what;
    bool guesses;  // wrong room keys rather than pings
    Side a;
    Side b;
    int answered;  // by both connections together
  };
  const Case cases[] = {
      {"frames of one account from two addresses",
       false,
       {"198.51.100.1", "uid-ann"},
       {"198.51.100.2", "uid-ann"},
       30},
      {"frames of two accounts from one address",
       false,
       {"198.51.100.1", "uid-ann"},
       {"198.51.100.1", "uid-ben"},
       2 * perConnection},
      {"frames without an account", false, {"198.51.100.1", ""}, {"198.51.100.2", ""}, 40},
      {"wrong keys of one account from two addresses",
       true,
       {"198.51.100.1", "uid-ann"},
       {"198.51.100.2", "uid-ann"},
       6},
      {"wrong keys of two accounts from one address",
       true,
       {"198.51.100.1", "uid-ann"},
       {"198.51.100.1", "uid-ben"},
       12},
      {"wrong keys without an account", true, {"198.51.100.1", ""}, {"198.51.100.2", ""}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomLimits caseLimits = limits;
    if (c.guesses)
      caseLimits.accountMessageBurst = 1000;  // the frames that carry them are not the point
    ManualClock clock;
    Metrics metrics;
    RoomService service({"eu"}, metrics, caseLimits, clock.Function());
    auto a = std::make_shared<MemoryPeer>(c.a.address, c.a.account);
    auto b = std::make_shared<MemoryPeer>(c.b.address, c.b.account);
    service.OnOpen(a, "region=eu");
    service.OnOpen(b, "region=eu");
    const std::string frame =
        c.guesses ? R"({"op":"getRoomEntryFee","name":"0000"})" : R"({"op":"ping"})";
    for (int i = 0; i < perConnection; ++i) {
      service.OnMessage(a, frame);
      service.OnMessage(b, frame);
    }
    const std::string answer = c.guesses ? "roomEntryFee" : "pong";
    EXPECT_EQ(a->Count(answer) + b->Count(answer), c.answered);
    const bool limited = c.answered < 2 * perConnection;
    if (c.guesses) {
      // Refused, not cut: the connections stay open for everything else.
      EXPECT_EQ(a->Count("error") + b->Count("error"), 2 * perConnection - c.answered);
      for (const auto& peer : {a, b}) {
        for (const json& m : peer->inbox) {
          if (m["op"] == "error") {
            EXPECT_EQ(m["code"], "TooManyGuesses") << m.dump();
          }
        }
        EXPECT_FALSE(peer->closed);
        service.OnMessage(peer, R"({"op":"ping"})");
        EXPECT_EQ(peer->inbox.back()["op"], "pong");
      }
    } else {
      for (const auto& peer : {a, b}) {
        EXPECT_EQ(peer->closed, limited);
        EXPECT_EQ(peer->Count("disconnected"), limited ? 1 : 0);
      }
      EXPECT_EQ(metrics.Render().find("quarzel_room_floods_total{limit=\"account\"}") !=
                    std::string::npos,
                limited);
    }
    service.OnClose(a);
    service.OnClose(b);
  }
}

// Private room keys are found only by exact name, so wrong names are what a key guesser
// sends: past the burst of them, lookups by name are refused whether the room exists or
// not, until the bucket refills.
TEST(RoomLimitsTest, WrongRoomKeysAreThrottledPerAddress) {
  constexpr int wrongBurst = 3;
  RoomLimits limits;
  limits.addressGuessBurst = wrongBurst;
  limits.addressGuessesPerSecond = 0.5;
  ManualClock clock;
  RoomServer server(limits, clock.Function());
  RoomPeer owner(server.Port(), "eu");
  owner.Send(GameRoom("Key42", 25, true));
  owner.Next("joinedRoom");
  RoomPeer fullOwner(server.Port(), "eu");
  fullOwner.Send(GameRoom("Full", 1, false));
  fullOwner.Next("joinedRoom");
  RoomPeer filler(server.Port(), "eu");
  filler.Send({{"op", "joinRoom"}, {"name", "Full"}});
  filler.Next("joinedRoom");
  fullOwner.Next("playerJoined");

  RoomPeer guesser(server.Port(), "eu", false, "127.0.0.5");
  // Lookups that find their room cost nothing, however many.
  for (int i = 0; i < 2 * wrongBurst; ++i) {
    guesser.Send({{"op", "getRoomEntryFee"}, {"name", "Key42"}});
    EXPECT_EQ(guesser.Next("roomEntryFee")["entryfee"], 25);
    guesser.Send({{"op", "joinRoom"}, {"name", "Full"}});
    guesser.Refused("RoomFull");
  }
  // The burst of wrong names, by either op, is answered as usual.
  guesser.Send({{"op", "getRoomEntryFee"}, {"name", "1234"}});
  EXPECT_EQ(guesser.Next("roomEntryFee")["found"], false);
  guesser.Send({{"op", "joinRoom"}, {"name", "1235"}});
  guesser.Refused("RoomNotFound");
  guesser.Send({{"op", "getRoomEntryFee"}, {"name", "1236"}});
  EXPECT_EQ(guesser.Next("roomEntryFee")["found"], false);

  struct Lookup {
    std::string what;
    json message;
  };
  const Lookup lookups[] = {
      {"fee of the existing room", {{"op", "getRoomEntryFee"}, {"name", "Key42"}}},
      {"fee of a missing room", {{"op", "getRoomEntryFee"}, {"name", "1237"}}},
      {"join of the existing room", {{"op", "joinRoom"}, {"name", "Key42"}}},
      {"join of a missing room", {{"op", "joinRoom"}, {"name", "1238"}}},
  };
  RoomPeer secondSocket(server.Port(), "eu", false, "127.0.0.5");
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.what);
    for (RoomPeer* peer : {&guesser, &secondSocket}) {
      json message = l.message;
      message["id"] = 8;
      peer->Send(message);
      const json refused = peer->Refused("TooManyGuesses");
      EXPECT_EQ(refused["message"], "Too many wrong room keys, wait a few seconds and try again");
      EXPECT_EQ(refused["request"], l.message["op"]);
      EXPECT_EQ(refused["id"], 8);
    }
  }
  // Nothing else is refused, and the connection stays open.
  guesser.Send({{"op", "ping"}});
  guesser.Next("pong");
  guesser.Send(GameRoom("own room", 1, false));
  guesser.Next("joinedRoom");
  guesser.Send({{"op", "joinRoom"}, {"name", "Key42"}});
  guesser.Refused("AlreadyInRoom");
  guesser.Send({{"op", "leaveRoom"}});
  guesser.Next("leftRoom");

  // Another address has its own bucket.
  RoomPeer neighbour(server.Port(), "eu", false, "127.0.0.6");
  neighbour.Send({{"op", "getRoomEntryFee"}, {"name", "nope"}});
  EXPECT_EQ(neighbour.Next("roomEntryFee")["found"], false);
  neighbour.Send({{"op", "joinRoom"}, {"name", "Key42"}});
  neighbour.Next("joinedRoom");
  owner.Next("playerJoined");

  // One token back after two seconds: one more wrong name, then refused again.
  clock.Advance(std::chrono::seconds(2));
  guesser.Send({{"op", "getRoomEntryFee"}, {"name", "Key42"}});
  EXPECT_EQ(guesser.Next("roomEntryFee")["found"], true);
  guesser.Send({{"op", "joinRoom"}, {"name", "1239"}});
  guesser.Refused("RoomNotFound");
  guesser.Send({{"op", "getRoomEntryFee"}, {"name", "Key42"}});
  guesser.Refused("TooManyGuesses");
  EXPECT_NE(
      server.MetricsText().find("quarzel_room_messages_refused_total{cause=\"TooManyGuesses\"} 9"),
      std::string::npos)
      << server.MetricsText();
}

TEST(RateLimiter, AllowsABurstThenTheSteadyRate) {
  using namespace std::chrono_literals;
  RateLimiter limiter(10, 3);
  const auto start = RateLimiter::Clock::time_point{} + 1h;
  int allowed = 0;
  for (int i = 0; i < 5; ++i)
    allowed += limiter.Allow(start);
  EXPECT_EQ(allowed, 3);
  EXPECT_FALSE(limiter.Allow(start + 50ms)) << "half a token";
  EXPECT_TRUE(limiter.Allow(start + 100ms));
  EXPECT_FALSE(limiter.Allow(start + 100ms));
  EXPECT_FALSE(limiter.Allow(start + 90ms)) << "a clock that goes back gives nothing";
  allowed = 0;
  for (int i = 0; i < 10; ++i)
    allowed += limiter.Allow(start + 1h);
  EXPECT_EQ(allowed, 3) << "an idle hour refills only the burst";
}

class RoomsOnTheWholeServer : public BackendTest {};

TEST_P(RoomsOnTheWholeServer, RoomSeriesAreOnTheMetricsPage) {
  StartServer();
  RoomPeer ann(Port(), "asia");
  ann.Send(GameRoom("on metrics", 1, false));
  ann.Next("joinedRoom");
  HttpClient client(Port());
  const std::string page = client.Get("/metrics").body;
  EXPECT_NE(page.find("quarzel_rooms{region=\"asia\"} 1"), std::string::npos) << page;
  EXPECT_NE(page.find("quarzel_room_players{region=\"asia\"} 1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, RoomsOnTheWholeServer, ::testing::Values(Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
