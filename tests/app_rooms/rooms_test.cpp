#include <gmock/gmock.h>
#include <signal.h>

#include <string>

#include "app/game_screens.h"
#include "app/preference_manager.h"
#include "online/network/network_manager.h"
#include "online/rooms/network_room.h"
#include "platform/engine/event.h"
#include "tests/app_rooms/room_devices.h"

namespace quarzel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kLobby = "Canvas/OnlineMultiplayerScreen/";
const std::string kPublic = kLobby + "CreatePublicRoomPanel/Panel/";
const std::string kPrivate = kLobby + "CreatePrivateRoomPanel/Panel/";
const std::string kJoin = kLobby + "JoinPrivateRoomPanel/Panel/";
const std::string kConfirm = kLobby + "ConfirmationPannel/Panel/";
const std::string kRowJoin = kLobby + "RoomsPanel/PublicRoomsList/Content/RoomElement/JoinButton";
const std::string kMatch = "Canvas/OnlineGamePlayScreen/";
constexpr int kMatchScreen = static_cast<int>(GameScreens::OnlineGamePlayScreen);
constexpr int kMainScreen = static_cast<int>(GameScreens::MainScreen);

class Rooms : public TwoDevices {
 protected:
  void CreatePublic(ShellDevice& d, const std::string& fee) {
    ASSERT_TRUE(Press(d, kLobby + "CreatePublicRoomButton"));
    ASSERT_TRUE(Type(d, kPublic + "EntryFeeInput", fee));
    ASSERT_TRUE(Press(d, kPublic + "CreateButton"));
  }
  void CreatePrivate(ShellDevice& d, const std::string& key, const std::string& fee) {
    ASSERT_TRUE(Press(d, kLobby + "CreatePrivateRoomButton"));
    ASSERT_TRUE(Type(d, kPrivate + "RoomKeyInput", key));
    ASSERT_TRUE(Type(d, kPrivate + "EntryFeeInput", fee));
    ASSERT_TRUE(Press(d, kPrivate + "CreateButton"));
  }
  void JoinByKey(ShellDevice& d, const std::string& key) {
    if (!d.Active(kJoin + "JoinButton")) {
      ASSERT_TRUE(Press(d, kLobby + "JoinPrivateRoomButton"));
    }
    ASSERT_TRUE(Type(d, kJoin + "RoomKeyInput", key));
    ASSERT_TRUE(Press(d, kJoin + "JoinButton"));
  }
  // In the room, on the online match screen of the room's scene.
  bool InMatchScene(ShellDevice& d) {
    return InRoom(d) && d.Showing(kMatchScreen) && Flags(d).scene == 1;
  }
  void Shot(ShellDevice& d, const std::string& name) {
    if (ScreensDir().empty())
      return;
    Wait(0.8);
    EXPECT_TRUE(d.Screenshot(ScreensDir() / (name + ".png")));
  }
  void LeaveFromMatchScreen(ShellDevice& d) {
    ASSERT_TRUE(Press(d, kMatch + "LeaveGameButton"));
    ASSERT_TRUE(Press(d, kMatch + "LeaveGamePanel/Panel/YesButton"));
    ASSERT_TRUE(Until([&] { return !InRoom(d) && d.Showing(kMainScreen); }, 10));
    // Leaving a match brings the full-screen ad up over the menu.
    ASSERT_TRUE(Until([&] { return d.Active("AdsCanvas/Interstitial/CloseButton"); }, 5));
    ASSERT_TRUE(Press(d, "AdsCanvas/Interstitial/CloseButton"));
  }
};

// A lists a public room; B sees it waiting with one of two players, joins from the row, and
// both end up on the match scene in one room with A as master client; leaving is clean.
TEST_F(Rooms, PublicRoomIsListedJoinedFromItsRowAndLeftCleanly) {
  a->wallet.coins = 100;
  b->wallet.coins = 40;
  OpenLobby(*a);
  OpenLobby(*b);
  EXPECT_TRUE(b->Active(kLobby + "RoomsPanel/NoRoomsText"));
  CreatePublic(*a, "10");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  const AppFlags af = Flags(*a);
  EXPECT_EQ(af.roomType, "Public");
  EXPECT_EQ(af.numberOfPlayers, "TwoPlayersGame");
  EXPECT_EQ(a->wallet.record.entryFee, 10);
  EXPECT_FALSE(af.loading);
  const std::string key = a->Get([] { return NetworkManager::Instance()->CurrentRoom()->name; });
  EXPECT_THAT(key, ::testing::MatchesRegex("[0-9]{2,3}[A-Z]{2}room[0-9]{2,3}"));
  EXPECT_TRUE(
      Until([&] { return a->TextAt(kMatch + "WaitingBanner/PlayersText") == "PLAYERS: 1/2"; }, 5));
  EXPECT_EQ(a->TextAt(kMatch + "WaitingBanner/RoomName"), key);

  ASSERT_TRUE(Until([&] { return !Rows(*b).empty(); }, 10));
  EXPECT_THAT(Rows(*b), ElementsAre(key + "|WAITING|PLAYERS: 1/2|10|join"));
  EXPECT_FALSE(b->Active(kLobby + "RoomsPanel/NoRoomsText"));
  ASSERT_TRUE(Press(*b, kRowJoin));
  ASSERT_TRUE(Until([&] { return InMatchScene(*b); }, 10));
  EXPECT_EQ(Flags(*b).roomType, "Public");
  ASSERT_TRUE(Until([&] { return RoomLine(*a) == key + " 2/2 master=1 local=1"; }, 5));
  EXPECT_EQ(RoomLine(*b), key + " 2/2 master=1 local=2");
  EXPECT_TRUE(a->Get([] { return NetworkManager::Instance()->IsMasterClient(); }));
  EXPECT_FALSE(b->Get([] { return NetworkManager::Instance()->IsMasterClient(); }));
  // The full room's table is left clear of the waiting banner.
  EXPECT_TRUE(Until([&] { return !b->Active(kMatch + "WaitingBanner"); }, 5));

  LeaveFromMatchScreen(*b);
  EXPECT_FALSE(Flags(*b).joinedRoom);
  EXPECT_EQ(Flags(*b).scene, 0);
  ASSERT_TRUE(Until([&] { return RoomLine(*a) == key + " 1/2 master=1 local=1"; }, 5));
  LeaveFromMatchScreen(*a);
  // The room ended with its last player: no row is left in any lobby.
  OpenLobby(*b);
  EXPECT_TRUE(Until([&] { return Rows(*b).empty(); }, 5));
  EXPECT_TRUE(b->Active(kLobby + "RoomsPanel/NoRoomsText"));
}

// A private room never reaches another lobby; it is joined by its exact key through the
// confirmation, which names the fee.
TEST_F(Rooms, PrivateRoomIsJoinedByItsExactKeyThroughTheConfirmation) {
  a->wallet.coins = 100;
  b->wallet.coins = 19;
  OpenLobby(*a);
  OpenLobby(*b);
  CreatePrivate(*a, "Friends42", "20");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  EXPECT_EQ(Flags(*a).roomType, "Private");
  EXPECT_EQ(Flags(*a).roomKey, "Friends42");
  EXPECT_EQ(a->wallet.record.entryFee, 20);
  Wait(1);
  EXPECT_THAT(Rows(*b), IsEmpty());

  JoinByKey(*b, "friends42");
  ASSERT_TRUE(Until([&] { return LobbyMessage(*b) == "The Room is not Correct"; }, 10));
  EXPECT_FALSE(Flags(*b).loading);
  JoinByKey(*b, "Friends42");
  ASSERT_TRUE(
      Until([&] { return LobbyMessage(*b) == "To Join this room you don't have 20 coins"; }, 10));
  EXPECT_FALSE(b->Active(kLobby + "ConfirmationPannel"));

  b->wallet.coins = 20;
  JoinByKey(*b, "Friends42");
  ASSERT_TRUE(Until([&] { return b->Active(kLobby + "ConfirmationPannel"); }, 10));
  EXPECT_EQ(b->TextAt(kConfirm + "ShowCoins"),
            "The entry fee for this room is 20. Do you want to join this room");
  EXPECT_EQ(b->wallet.record.entryFee, 20);
  EXPECT_EQ(Flags(*b).roomType, "Private");
  // No only closes the question; the room is still there to join.
  ASSERT_TRUE(Press(*b, kConfirm + "NoButton"));
  EXPECT_FALSE(b->Active(kLobby + "ConfirmationPannel"));
  EXPECT_FALSE(InRoom(*b));
  JoinByKey(*b, "Friends42");
  ASSERT_TRUE(Until([&] { return b->Active(kLobby + "ConfirmationPannel"); }, 10));
  ASSERT_TRUE(Press(*b, kConfirm + "YesButton"));
  ASSERT_TRUE(Until([&] { return InMatchScene(*b); }, 10));
  EXPECT_EQ(RoomLine(*b), "Friends42 2/2 master=1 local=2");
  ASSERT_TRUE(Until([&] { return RoomLine(*a) == "Friends42 2/2 master=1 local=1"; }, 5));
}

// Every fee text the create panels refuse, each in its own words and creating nothing, and
// a fee equal to the balance accepted.
TEST_F(Rooms, FeeTextsAreCheckedAgainstTheBalance) {
  a->wallet.coins = 49;
  OpenLobby(*a);
  ASSERT_TRUE(Press(*a, kLobby + "CreatePublicRoomButton"));
  const struct {
    const char* fee;
    const char* message;
  } cases[] = {{"0", "Enter a valid number"},         {"-5", "Enter a valid number"},
               {"12.5", "Enter a valid number"},      {"ten", "Enter a valid number"},
               {"", "Enter a valid number"},          {"99999999999", "Enter a valid number"},
               {"50", "You do not have enough Coins"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fee);
    ASSERT_TRUE(Type(*a, kPublic + "EntryFeeInput", c.fee));
    ASSERT_TRUE(Press(*a, kPublic + "CreateButton"));
    EXPECT_TRUE(a->Active(kPublic + "Notification"));
    EXPECT_EQ(a->TextAt(kPublic + "Notification/Text"), c.message);
    EXPECT_TRUE(a->Active(kPublic + "CreateButton")) << "the panel stays open";
    EXPECT_FALSE(Flags(*a).loading);
  }
  Wait(1);
  EXPECT_FALSE(InRoom(*a));
  EXPECT_THAT(Rows(*b), IsEmpty());

  // The private panel checks the same way, after its key.
  ASSERT_TRUE(Press(*a, kPublic + "CloseButton"));
  ASSERT_TRUE(Press(*a, kLobby + "CreatePrivateRoomButton"));
  ASSERT_TRUE(Type(*a, kPrivate + "RoomKeyInput", "Den"));
  ASSERT_TRUE(Type(*a, kPrivate + "EntryFeeInput", "-5"));
  ASSERT_TRUE(Press(*a, kPrivate + "CreateButton"));
  EXPECT_EQ(a->TextAt(kPrivate + "Notification/Text"), "Enter a valid number");
  ASSERT_TRUE(Type(*a, kPrivate + "EntryFeeInput", "50"));
  ASSERT_TRUE(Press(*a, kPrivate + "CreateButton"));
  EXPECT_EQ(a->TextAt(kPrivate + "Notification/Text"), "You do not have enough Coins");
  ASSERT_TRUE(Press(*a, kPrivate + "CloseButton"));

  a->wallet.coins = 50;
  CreatePublic(*a, "50");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  EXPECT_EQ(a->wallet.record.entryFee, 50);
}

// The lobby's own messages: empty keys, a listed room dearer than the balance, and the
// service's refusal shown in its words with the busy overlay gone.
TEST_F(Rooms, LobbyMessagesForKeysBalanceAndRefusals) {
  a->wallet.coins = 100;
  b->wallet.coins = 100;
  OpenLobby(*a);
  OpenLobby(*b);
  CreatePrivate(*b, "", "10");
  EXPECT_EQ(LobbyMessage(*b), "Enter room key");
  // Editing the key hides the message.
  ASSERT_TRUE(Type(*b, kPrivate + "RoomKeyInput", "x"));
  EXPECT_EQ(LobbyMessage(*b), "");
  ASSERT_TRUE(Press(*b, kPrivate + "CloseButton"));
  JoinByKey(*b, "");
  EXPECT_EQ(LobbyMessage(*b), "Enter room key");
  ASSERT_TRUE(Press(*b, kJoin + "CloseButton"));
  EXPECT_EQ(LobbyMessage(*b), "") << "closing a panel hides the message";

  CreatePrivate(*a, "Taken1", "10");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  CreatePrivate(*b, "Taken1", "10");
  ASSERT_TRUE(
      Until([&] { return LobbyMessage(*b) == "A room with this name already exists"; }, 10));
  EXPECT_FALSE(Flags(*b).loading);
  EXPECT_FALSE(InRoom(*b));
  ASSERT_TRUE(Press(*b, kPrivate + "CloseButton"));

  LeaveFromMatchScreen(*a);
  OpenLobby(*a);
  a->wallet.coins = 100;
  CreatePublic(*a, "60");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  ASSERT_TRUE(Until([&] { return Rows(*b).size() == 1; }, 10));
  b->wallet.coins = 59;
  ASSERT_TRUE(Press(*b, kRowJoin));
  EXPECT_EQ(LobbyMessage(*b), "You didn't have enough Coins");
  EXPECT_FALSE(Flags(*b).loading);
  Wait(0.5);
  EXPECT_FALSE(InRoom(*b));
}

// Offline, every create and join says so and sends nothing.
TEST_F(Rooms, NotConnectedIsToldForEveryRequest) {
  a->wallet.coins = 100;
  OpenLobby(*a);
  server->Stop(SIGTERM);
  ASSERT_TRUE(Until([&] { return !Flags(*a).connected; }, 15));
  CreatePublic(*a, "10");
  EXPECT_EQ(LobbyMessage(*a), NetworkManager::kNoConnection);
  EXPECT_FALSE(Flags(*a).loading);
  ASSERT_TRUE(Press(*a, kPublic + "CloseButton"));
  CreatePrivate(*a, "Den", "10");
  EXPECT_EQ(LobbyMessage(*a), NetworkManager::kNoConnection);
  EXPECT_EQ(Flags(*a).roomKey, "") << "nothing stored for a room never asked for";
  ASSERT_TRUE(Press(*a, kPrivate + "CloseButton"));
  JoinByKey(*a, "Den");
  EXPECT_EQ(LobbyMessage(*a), NetworkManager::kNoConnection);
  EXPECT_FALSE(Flags(*a).loading);
}

// The winning points shown by a create panel follow the stored choice; a press stores it.
TEST_F(Rooms, WinningPointsTogglesFollowTheStoredChoice) {
  OpenLobby(*a);
  a->On([] { PreferenceManager::WinningPoints(75); });
  ASSERT_TRUE(Press(*a, kLobby + "CreatePublicRoomButton"));
  auto on = [&](const char* toggle) { return a->Active(kPublic + toggle + "/Check"); };
  EXPECT_FALSE(on("FiftyToggle"));
  EXPECT_FALSE(on("HundredToggle"));
  EXPECT_FALSE(on("OneFiftyToggle"));
  ASSERT_TRUE(Press(*a, kPublic + "OneFiftyToggle"));
  EXPECT_EQ(Flags(*a).winningPoints, 150);
  EXPECT_TRUE(on("OneFiftyToggle"));
  ASSERT_TRUE(Press(*a, kPublic + "OneFiftyToggle"));
  EXPECT_TRUE(on("OneFiftyToggle")) << "pressing the chosen one keeps it";
  ASSERT_TRUE(Press(*a, kPublic + "FiftyToggle"));
  EXPECT_TRUE(on("FiftyToggle"));
  EXPECT_FALSE(on("OneFiftyToggle"));
  EXPECT_EQ(Flags(*a).winningPoints, 50);
  ASSERT_TRUE(Press(*a, kPublic + "CloseButton"));
  ASSERT_TRUE(Press(*a, kLobby + "CreatePrivateRoomButton"));
  EXPECT_TRUE(a->Active(kPrivate + "FiftyToggle/Check"));
}

}  // namespace
}  // namespace quarzel::test

namespace quarzel::test {
namespace {

// What one app hears of its room's calls and networked objects, in order.
struct Heard {
  std::vector<std::string> lines;
  Subscription calls;
  Subscription objects;
};

void Listen(ShellDevice& d, Heard& heard) {
  d.On([&heard] {
    NetworkManager* network = NetworkManager::Instance();
    heard.calls = network->callReceived.Subscribe([&heard](const RoomCall& c) {
      std::string line =
          std::to_string(c.viewId) + " " + c.method + " from " + std::to_string(c.senderActor);
      for (const RoomValue& v : c.args) {
        if (const auto* i = std::get_if<std::int32_t>(&v))
          line += " " + std::to_string(*i);
        else if (const auto* s = std::get_if<std::string>(&v))
          line += " '" + *s + "'";
        else if (const auto* b = std::get_if<bool>(&v))
          line += *b ? " true" : " false";
        else
          line += " null";
      }
      heard.lines.push_back(line);
    });
    heard.objects = network->objectCreated.Subscribe([&heard](const NetworkedObject& o) {
      // Each device's match scene makes its own player object; the test's are heard.
      if (o.templateName == NetworkRoom::kNetworkPlayerTemplate)
        return;
      heard.lines.push_back("object " + o.templateName + " " + std::to_string(o.viewId) + " of " +
                            std::to_string(o.ownerActor));
    });
  });
}

// The room-level client the online match plays through, between two apps: kept calls and
// networked objects reach a later arrival first and in order, "others" skips the sender,
// and every call carries the service's stamp of its sender.
TEST_F(Rooms, CallsAndNetworkedObjectsReachEveryMemberInOneOrder) {
  a->wallet.coins = 100;
  b->wallet.coins = 100;
  OpenLobby(*a);
  OpenLobby(*b);
  CreatePrivate(*a, "Calls1", "5");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  Heard heardA;
  Heard heardB;
  Listen(*a, heardA);
  a->On([] {
    NetworkManager* n = NetworkManager::Instance();
    n->SetNickName("PLAYER1");
    n->RPC(5, "SetUpPlayerIcon", RpcTarget::All, true,
           {std::string("PLAYER1"), std::string("ann"), 1000, std::monostate{}});
    n->RPC(5, "RPC_ShareRoomKey", RpcTarget::Others, true, {std::string("Calls1")});
    n->RPC(2, "StartAnimationrun", RpcTarget::Others, false, {});
    const float at[3] = {360, 540, 0};
    n->Instantiate("Marker", at, {});
  });
  ASSERT_TRUE(Until([&] { return heardA.lines.size() == 2; }, 5));
  EXPECT_THAT(heardA.lines, ElementsAre("5 SetUpPlayerIcon from 1 'PLAYER1' 'ann' 1000 null",
                                        "object Marker 1001 of 1"));

  JoinByKey(*b, "Calls1");
  ASSERT_TRUE(Until([&] { return b->Active(kConfirm + "YesButton"); }, 10));
  // B listens before it enters, so the kept log's replay is heard from the start.
  Listen(*b, heardB);
  ASSERT_TRUE(Press(*b, kConfirm + "YesButton"));
  ASSERT_TRUE(Until([&] { return InMatchScene(*b) && heardB.lines.size() == 3; }, 10));
  EXPECT_THAT(heardB.lines,
              ElementsAre("5 SetUpPlayerIcon from 1 'PLAYER1' 'ann' 1000 null",
                          "5 RPC_ShareRoomKey from 1 'Calls1'", "object Marker 1001 of 1"));
  EXPECT_EQ(b->Get([] { return NetworkManager::Instance()->NickNameOf(1); }), "PLAYER1");

  b->On([] {
    NetworkManager::Instance()->RPC(2, "NetworkEmojiRPC", RpcTarget::All, false,
                                    {3, std::string("PLAYER2"), true});
  });
  a->On([] {
    NetworkManager::Instance()->RPC(2, "RPC_StartGame", RpcTarget::All, false,
                                    {std::string("TwoPlayersGame"), 100});
  });
  ASSERT_TRUE(Until([&] { return heardA.lines.size() == 4 && heardB.lines.size() == 5; }, 5));
  // Both members see the room's calls in the same order.
  const std::vector<std::string> tailA(heardA.lines.begin() + 2, heardA.lines.end());
  const std::vector<std::string> tailB(heardB.lines.begin() + 3, heardB.lines.end());
  EXPECT_EQ(tailA, tailB);
  EXPECT_THAT(tailA,
              ::testing::UnorderedElementsAre("2 NetworkEmojiRPC from 2 3 'PLAYER2' true",
                                              "2 RPC_StartGame from 1 'TwoPlayersGame' 100"));
  a->On([&] { heardA = {}; });
  b->On([&] { heardB = {}; });
}

// The master client hands over when it leaves; closing and properties are the master's.
TEST_F(Rooms, MasterClientPassesOnAndAloneClosesTheRoom) {
  a->wallet.coins = 100;
  b->wallet.coins = 100;
  OpenLobby(*a);
  OpenLobby(*b);
  CreatePublic(*a, "10");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  ASSERT_TRUE(Until([&] { return Rows(*b).size() == 1; }, 10));
  ASSERT_TRUE(Press(*b, kRowJoin));
  ASSERT_TRUE(Until([&] { return InMatchScene(*b); }, 10));
  ShellDevice& c = AddDevice("c");
  // The watcher's lobby shows the full room still open, then closed by the master.
  ASSERT_TRUE(Until([&] { return Rows(c).size() == 1; }, 10));
  EXPECT_THAT(Rows(c)[0], ::testing::EndsWith("|WAITING|PLAYERS: 2/2|10|join"));
  b->On([] { NetworkManager::Instance()->CloseRoom(); });
  Wait(1);
  EXPECT_THAT(Rows(c)[0], ::testing::EndsWith("|WAITING|PLAYERS: 2/2|10|join"))
      << "only the master client closes the room";
  a->On([] { NetworkManager::Instance()->CloseRoom(); });
  ASSERT_TRUE(Until(
      [&] { return Rows(c)[0].find("|PLAYING|PLAYERS: 2/2|10|no join") != std::string::npos; },
      10));
  ASSERT_TRUE(Until(
      [&] { return !b->Get([] { return NetworkManager::Instance()->CurrentRoom()->isOpen; }); },
      5));

  LeaveFromMatchScreen(*a);
  ASSERT_TRUE(Until(
      [&] { return b->Get([] { return NetworkManager::Instance()->IsMasterClient(); }); }, 5));
  ASSERT_TRUE(Until(
      [&] {
        return Rows(c)[0].find("|GAME COMPLETED|PLAYERS: 1/2|10|no join") != std::string::npos;
      },
      10));
}

}  // namespace
}  // namespace quarzel::test

namespace quarzel::test {
namespace {

// The lobby's screenshots for docs/screens (only with QUARZEL_SCREENS_DIR set): rooms in
// each state listed, each panel, the confirmation, a fee message, a lobby message and the
// online match screen with both players.
TEST_F(Rooms, LobbyScreenshots) {
  if (ScreensDir().empty())
    GTEST_SKIP() << "set QUARZEL_SCREENS_DIR to write the lobby screenshots";
  a->wallet.coins = 100;
  b->wallet.coins = 30;
  OpenLobby(*a);
  OpenLobby(*b);
  CreatePublic(*a, "10");
  ASSERT_TRUE(Until([&] { return InMatchScene(*a); }, 10));
  // Three more apps make a room that is playing and one more that waits.
  ShellDevice& c = AddDevice("c");
  ShellDevice& d = AddDevice("d");
  ShellDevice& e = AddDevice("e");
  c.On([] { NetworkManager::Instance()->CreatePublicRoom("48QZroom512", 2, "50"); });
  ASSERT_TRUE(Until([&] { return InRoom(c); }, 10));
  d.wallet.coins = 100;
  d.On([] { NetworkManager::Instance()->JoinPublicRoom("48QZroom512", "50"); });
  ASSERT_TRUE(Until([&] { return InRoom(d); }, 10));
  c.On([] { NetworkManager::Instance()->CloseRoom(); });
  e.On([] { NetworkManager::Instance()->CreatePublicRoom("731KMroom27", 2, "25"); });
  ASSERT_TRUE(Until(
      [&] { return Rows(*b).size() == 3 && Rows(*b)[1].find("PLAYING") != std::string::npos; },
      10));
  Shot(*b, "rooms-01-lobby-rooms-listed");

  ASSERT_TRUE(Press(*b, kLobby + "CreatePublicRoomButton"));
  ASSERT_TRUE(Type(*b, kPublic + "EntryFeeInput", "20"));
  Shot(*b, "rooms-02-create-public-room");
  ASSERT_TRUE(Type(*b, kPublic + "EntryFeeInput", "12.5"));
  ASSERT_TRUE(Press(*b, kPublic + "CreateButton"));
  Shot(*b, "rooms-03-fee-message");
  ASSERT_TRUE(Press(*b, kPublic + "CloseButton"));

  ASSERT_TRUE(Press(*b, kLobby + "CreatePrivateRoomButton"));
  ASSERT_TRUE(Type(*b, kPrivate + "RoomKeyInput", "Friends42"));
  ASSERT_TRUE(Type(*b, kPrivate + "EntryFeeInput", "15"));
  Shot(*b, "rooms-04-create-private-room");
  ASSERT_TRUE(Press(*b, kPrivate + "CloseButton"));

  ASSERT_TRUE(Press(*b, kLobby + "JoinPrivateRoomButton"));
  ASSERT_TRUE(Type(*b, kJoin + "RoomKeyInput", "Friends42"));
  Shot(*b, "rooms-05-join-private-room");
  ASSERT_TRUE(Press(*b, kJoin + "JoinButton"));
  ASSERT_TRUE(Until([&] { return LobbyMessage(*b) == "The Room is not Correct"; }, 10));
  Shot(*b, "rooms-06-lobby-message");
  ASSERT_TRUE(Press(*b, kJoin + "CloseButton"));

  e.On([] { NetworkManager::Instance()->LeaveRoom(); });
  ASSERT_TRUE(Until([&] { return !InRoom(e); }, 10));
  e.On([] { NetworkManager::Instance()->CreatePrivateRoom("Friends42", 2, "15"); });
  ASSERT_TRUE(Until([&] { return InRoom(e); }, 10));
  JoinByKey(*b, "Friends42");
  ASSERT_TRUE(Until([&] { return b->Active(kConfirm + "YesButton"); }, 10));
  Shot(*b, "rooms-07-join-confirmation");
  ASSERT_TRUE(Press(*b, kConfirm + "YesButton"));
  ASSERT_TRUE(Until(
      [&] {
        return InMatchScene(*b) && RoomLine(*b).find(" 2/2 ") != std::string::npos &&
               !b->Active(kMatch + "WaitingBanner");
      },
      10));
  Shot(*b, "rooms-08-online-match-two-players");
}

}  // namespace
}  // namespace quarzel::test
