#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "app/room_connection_link.h"
#include "app/screens/online_game_play_screen_handler.h"
#include "app/screens/online_match_port.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "online/network/network_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/image.h"
#include "tests/app_shell/gallery_shots.h"
#include "tests/app_shell/shell_app.h"
#include "tests/online_network/unit/fake_room_transport.h"

namespace quarzel::test {
namespace {

const std::string kScreen = "Canvas/OnlineGamePlayScreen/";
const std::string kResult = kScreen + "ResultPanel/Panel/";
const std::string kProfile = kScreen + "ProfilePanel/Card/";
// The result panel with its medal band over two rows.
constexpr float kWonHeight = 760;

// The online table as its screen sees it: scores, seat count, this device's seat name,
// and the registered sink the test reports through.
class FakeOnlineMatch : public OnlineMatchPort {
 public:
  void ResetGame() override { ++resets; }
  void ResetBoardPositions() override { ++boardResets; }
  int NumberOfPlayers() const override { return seats; }
  int MatchPoints(int seat) const override { return points[static_cast<std::size_t>(seat - 1)]; }
  Color HighlightColor() const override { return kHighlight; }
  std::string OwnNickName() const override { return own; }
  void SetScreenSink(OnlineMatchScreenSink* s) override { sink = s; }

  static constexpr Color kHighlight{255, 210, 0, 255};
  int resets = 0;
  int boardResets = 0;
  int seats = 2;
  std::array<int, 4> points{};
  std::string own = "PLAYER1";
  OnlineMatchScreenSink* sink = nullptr;
};

// The real first scene with a network manager over a scripted room service and the real
// room connection link as its shell; the online match screen shown over a room.
class OnlineMatchScreen : public ShellApp {
 protected:
  void SetUp() override {
    services().onlineMatch = &online;
    ShellApp::SetUp();
    wallet.coins = 100;
    wallet.totalEarnedCoins = 50;
    StartDevice();
  }
  void TearDown() override {
    adRequests = {};
    ShellApp::TearDown();
  }
  // The network manager over the scripted service, connected; past the splash.
  void StartDevice() {
    GameObject& holder = engine->CreateObject("NetworkManager");
    engine->DontDestroyOnLoad(holder);
    holder.AddComponent<NetworkManager>(
        std::make_unique<quarzel::testing::FakeRoomTransport>(roomLog, *engine), link, "eu");
    harness->Step();
    roomLog.connected = true;
    roomLog.handlers.connected("eu");
    adRequests = Game().DisplayRegularAd.Subscribe([this] { ++adsRaised; });
    ToMainMenu();
  }
  // A new run of the app with fresh doubles and the given player signed in (or none).
  void Fresh(const std::string& player) {
    adRequests = {};
    Restart();
    wallet.coins = 100;
    wallet.totalEarnedCoins = 50;
    wallet.record = MatchRecord{};
    wallet.sent.clear();
    wallet.balanceWrites.clear();
    cloud.results.clear();
    cloud.alwaysError = false;
    cloud.gamesPlayed.clear();
    cloud.wins.clear();
    cloud.earnedCoins.clear();
    roomLog.requests.clear();
    roomLog.disconnects = 0;
    online = FakeOnlineMatch{};
    online.sink = &Screen();
    PreferenceManager::Wins(0);
    PreferenceManager::TotalGamesPlayed(0);
    SignIn(player);
    StartDevice();
  }

  // This device in a room of `maxPlayers` with `players` members and the given fee.
  void JoinRoom(int players, int maxPlayers = 2, int fee = 10) {
    RoomState room;
    room.name = "TABLE7";
    room.maxPlayers = maxPlayers;
    room.customProperties[kEntryFeeProperty] = fee;
    for (int i = 1; i <= players; ++i)
      room.players.push_back({i, "PLAYER" + std::to_string(i)});
    room.masterActor = 1;
    room.localActor = 1;
    roomLog.handlers.joinedRoom(room);
  }
  void OpenScreen(int players = 2, int maxPlayers = 2, int fee = 10) {
    JoinRoom(players, maxPlayers, fee);
    Ui().ActivateSpecificScreen(GameScreens::OnlineGamePlayScreen);
    Run(0.5);
  }
  OnlineGamePlayScreenHandler& Screen() {
    return *Ui().Handler<OnlineGamePlayScreenHandler>(GameScreens::OnlineGamePlayScreen);
  }
  bool InRoom() const { return NetworkManager::Instance()->InRoom(); }
  int LeaveRequests() const {
    return static_cast<int>(std::count(roomLog.requests.begin(), roomLog.requests.end(), "leave"));
  }
  // The service confirms the leave.
  void ConfirmLeave() {
    roomLog.handlers.leftRoom();
    Run(0.2);
  }
  bool RowShown(int seat) { return Active(kResult + "Player" + std::to_string(seat)); }
  bool WinnerMarked(int seat) {
    return Active(kResult + "Player" + std::to_string(seat) + "/Winner");
  }
  Color ScoreColor(int seat) {
    return engine->Find(kResult + "Player" + std::to_string(seat) + "/Score")
        ->GetComponent<Text>()
        ->color;
  }
  float ResultHeight() { return engine->Find(kScreen + "ResultPanel/Panel")->transform.size.y; }
  PicturePtr MessageIcon() {
    return engine->Find(kScreen + "MessagePanel/Icon")->GetComponent<Image>()->picture;
  }

  FakeOnlineMatch online;
  quarzel::testing::FakeRoomTransport::Log roomLog;
  RoomConnectionLink link;
  Subscription adRequests;
  int adsRaised = 0;
};

bool SameColor(Color a, Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Opening over a room: busy overlay and every panel off, a game counted for a signed-in
// player, the banner ad hidden, and a small waiting banner until the room is full.
TEST_F(OnlineMatchScreen, BecomingActiveResetsThePanelsAndCountsAGame) {
  Fresh("ann");
  Ads().DisplayBannerAd();
  JoinRoom(1);
  Ui().ActivateScreen(GameScreens::LoadingScreen);
  Ui().ActivateScreen(GameScreens::OnlineGamePlayScreen);
  Run(0.5);
  EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
  for (const char* panel : {"ProfilePanel", "RoomKeyPanel", "LeaveGamePanel", "ResultPanel"})
    EXPECT_FALSE(Active(kScreen + panel)) << panel;
  EXPECT_EQ(cloud.gamesPlayed, std::vector<int>{1});
  EXPECT_FALSE(Ads().BannerVisible());
  EXPECT_EQ(online.sink, &Screen());

  EXPECT_TRUE(Active(kScreen + "WaitingBanner"));
  EXPECT_EQ(TextAt(kScreen + "WaitingBanner/RoomName"), "TABLE7");
  EXPECT_EQ(TextAt(kScreen + "WaitingBanner/PlayersText"), "PLAYERS: 1/2");
  roomLog.handlers.playerEntered({2, "PLAYER2"});
  Run(0.1);
  EXPECT_FALSE(Active(kScreen + "WaitingBanner")) << "the full room's table is left clear";
}

TEST_F(OnlineMatchScreen, ASignedOutPlayerCountsNoGame) {
  OpenScreen();
  EXPECT_TRUE(cloud.gamesPlayed.empty());
}

// A win in the room pays twice the room's fee whatever the seat count, records "Win" with
// the new balance, adds the prize to the earned-coins total and counts a win.
TEST_F(OnlineMatchScreen, AWinPaysTwiceTheFeeWhateverTheSeatCount) {
  for (int seats : {2, 3, 4}) {
    SCOPED_TRACE("seats " + std::to_string(seats));
    Fresh("ann");
    PreferenceManager::Wins(3);
    online.seats = seats;
    online.points = {55, 20, 35, 10};
    OpenScreen(seats, seats, 10);
    online.sink->DisplayResult("PLAYER1");
    Run(0.5);

    EXPECT_TRUE(online.sink->ResultPanelShowing());
    for (int seat = 1; seat <= 4; ++seat)
      EXPECT_EQ(RowShown(seat), seat <= seats) << seat;
    EXPECT_EQ(TextAt(kResult + "Player1/Score"), "55");
    EXPECT_TRUE(WinnerMarked(1));
    EXPECT_FALSE(WinnerMarked(2));
    EXPECT_TRUE(SameColor(ScoreColor(1), FakeOnlineMatch::kHighlight));
    EXPECT_TRUE(Active(kResult + "WinningMedal"));
    EXPECT_EQ(engine->Find(kResult + "WinningMedal")->GetComponent<Animator>()->CurrentClip(),
              "medalAnime");
    EXPECT_TRUE(Active(kResult + "CongratsMessage"));
    EXPECT_EQ(TextAt(kResult + "CongratsMessage"), "Congradulations You won 20 coins");
    EXPECT_EQ(ResultHeight(), kWonHeight);
    EXPECT_EQ(wallet.balanceWrites, std::vector<int>{120});
    EXPECT_EQ(wallet.record.matchWinOrLose, "Win");
    EXPECT_EQ(wallet.record.coinsAfter, 120);
    EXPECT_EQ(Screen().Coins, 20);
    EXPECT_EQ(cloud.earnedCoins, std::vector<int>{70});
    EXPECT_EQ(wallet.totalEarnedCoins, 70) << "the stored prize joins the cached total";
    EXPECT_EQ(cloud.wins, std::vector<int>{4});
    EXPECT_TRUE(wallet.sent.empty()) << "the record goes when the room is left";
  }
}

// The lose branch: another seat won, or nobody is signed in. The record says "Lose" with
// the unchanged balance, which is written back; nothing else.
TEST_F(OnlineMatchScreen, ALossRecordsLoseAndWritesTheBalanceBackUnchanged) {
  struct Case {
    const char* name;
    bool signedIn;
    std::string winner;
  };
  for (const Case& c :
       {Case{"another seat won", true, "PLAYER2"}, Case{"signed out", false, "PLAYER1"}}) {
    SCOPED_TRACE(c.name);
    Fresh(c.signedIn ? "ann" : "");
    wallet.coins = 90;
    online.points = {15, 50, 0, 0};
    OpenScreen();
    online.sink->DisplayResult(c.winner);
    Run(0.5);
    EXPECT_TRUE(online.sink->ResultPanelShowing());
    const int winnerSeat = c.winner == "PLAYER2" ? 2 : 1;
    EXPECT_TRUE(WinnerMarked(winnerSeat));
    EXPECT_FALSE(WinnerMarked(3 - winnerSeat));
    EXPECT_TRUE(SameColor(ScoreColor(3 - winnerSeat), ui::kWhite));
    EXPECT_EQ(wallet.record.matchWinOrLose, "Lose");
    EXPECT_EQ(wallet.record.coinsAfter, 90);
    EXPECT_EQ(wallet.balanceWrites, std::vector<int>{90});
    EXPECT_FALSE(Active(kResult + "WinningMedal"));
    EXPECT_FALSE(Active(kResult + "CongratsMessage"));
    EXPECT_LT(ResultHeight(), kWonHeight) << "no empty band where the medal would be";
    EXPECT_TRUE(cloud.wins.empty());
    EXPECT_TRUE(cloud.earnedCoins.empty());
  }
}

// A win reported once the room is gone pays nothing and sets no record, but still counts.
TEST_F(OnlineMatchScreen, AWinOutsideTheRoomOnlyCountsTheWin) {
  SignIn("ann");
  OpenScreen();
  roomLog.handlers.leftRoom();
  Run(0.1);
  online.sink->DisplayResult("PLAYER1");
  EXPECT_TRUE(wallet.balanceWrites.empty());
  EXPECT_EQ(wallet.record.matchWinOrLose, "");
  EXPECT_TRUE(cloud.earnedCoins.empty());
  EXPECT_EQ(cloud.wins, std::vector<int>{1});
  EXPECT_FALSE(Active(kResult + "WinningMedal"));
}

// A match is settled once: a second result changes neither the balance nor the counts.
TEST_F(OnlineMatchScreen, ASecondResultSettlesNothing) {
  SignIn("ann");
  OpenScreen();
  online.sink->DisplayResult("PLAYER1");
  online.sink->DisplayResult("PLAYER1");
  online.sink->DisplayResult("PLAYER2");
  EXPECT_EQ(wallet.balanceWrites, std::vector<int>{120});
  EXPECT_EQ(wallet.record.matchWinOrLose, "Win");
  EXPECT_EQ(cloud.wins.size(), 1U);
  EXPECT_EQ(cloud.earnedCoins.size(), 1U);
}

// Each failed earned-coins write is sent again with the total cached at that moment, up to
// the bound; then the player is told and the cached total stays as it was.
TEST_F(OnlineMatchScreen, EarnedCoinsAreResentUpToTheBoundThenThePlayerIsTold) {
  SignIn("ann");
  OpenScreen();
  cloud.results = {CloudResult::Successfull /* wins */};
  cloud.alwaysError = true;
  online.sink->DisplayResult("PLAYER1");
  ASSERT_EQ(cloud.earnedCoins, std::vector<int>{70});
  wallet.totalEarnedCoins = 60;  // a refresh of the cached total lands in between
  Run(1.0);
  const auto bound = static_cast<std::size_t>(MatchStatistics::kMaxAttempts);
  ASSERT_EQ(cloud.earnedCoins.size(), bound);
  EXPECT_EQ(cloud.earnedCoins[1], 80);
  EXPECT_EQ(cloud.earnedCoins.back(), 80);
  EXPECT_EQ(wallet.totalEarnedCoins, 60);
  EXPECT_GE(Screen().CloudSendsGivenUp(), 1);
  EXPECT_TRUE(Screen().Messages().IsShown());
  EXPECT_EQ(Screen().Messages().CurrentText(), OnlineGamePlayScreenHandler::kEarnedCoinsNotSaved);
  Run(2.0);
  EXPECT_EQ(cloud.earnedCoins.size(), bound) << "no send after the last";
}

TEST_F(OnlineMatchScreen, AnEarnedCoinsWriteThatSucceedsOnARetryAddsThePrizeOnce) {
  SignIn("ann");
  OpenScreen();
  cloud.results = {CloudResult::Error /* earned coins */, CloudResult::Successfull /* wins */,
                   CloudResult::Successfull /* earned coins again */};
  online.sink->DisplayResult("PLAYER1");
  Run(0.5);
  EXPECT_EQ(cloud.earnedCoins, (std::vector<int>{70, 70}));
  EXPECT_EQ(wallet.totalEarnedCoins, 70);
  EXPECT_EQ(Screen().CloudSendsGivenUp(), 0);
}

// Leaving a two-player room records "Leave" with the balance; the screen waits in the room
// frame by frame until the service confirms, then sends the record, resets the match and
// the board, reloads the first scene, shows the main menu and asks for the interstitial.
TEST_F(OnlineMatchScreen, LeavingATwoPlayerRoomRecordsLeave) {
  SignIn("ann");
  OpenScreen();
  Press(kScreen + "LeaveGameButton");
  EXPECT_TRUE(Active(kScreen + "LeaveGamePanel"));
  Press(kScreen + "LeaveGamePanel/Panel/YesButton");
  EXPECT_EQ(wallet.record.matchWinOrLose, "Leave");
  EXPECT_EQ(wallet.record.coinsAfter, 100);
  EXPECT_EQ(LeaveRequests(), 1);
  Run(2.0);
  EXPECT_TRUE(Showing(GameScreens::OnlineGamePlayScreen)) << "still in the room";
  EXPECT_TRUE(wallet.sent.empty());
  EXPECT_EQ(online.resets, 0);

  ConfirmLeave();
  ASSERT_EQ(wallet.sent.size(), 1U);
  EXPECT_EQ(wallet.sent[0].matchWinOrLose, "Leave");
  EXPECT_EQ(online.resets, 1);
  EXPECT_EQ(online.boardResets, 1);
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  EXPECT_FALSE(Showing(GameScreens::OnlineGamePlayScreen));
  EXPECT_EQ(adsRaised, 1);
  EXPECT_EQ(LeaveRequests(), 1);
}

// With other than two players in the room the record's result stays unset and nothing is
// sent.
TEST_F(OnlineMatchScreen, LeavingWithOtherThanTwoPlayersSendsNoRecord) {
  for (auto [players, maxPlayers] : {std::pair{1, 2}, std::pair{3, 4}}) {
    SCOPED_TRACE(std::to_string(players) + " of " + std::to_string(maxPlayers));
    Fresh("ann");
    OpenScreen(players, maxPlayers);
    Press(kScreen + "LeaveGameButton");
    Press(kScreen + "LeaveGamePanel/Panel/YesButton");
    ConfirmLeave();
    EXPECT_EQ(wallet.record.matchWinOrLose, "");
    EXPECT_TRUE(wallet.sent.empty());
    EXPECT_TRUE(Showing(GameScreens::MainScreen));
  }
}

TEST_F(OnlineMatchScreen, NoClosesTheLeavePanelAndTheMatchGoesOn) {
  OpenScreen();
  const double before = engine->Time();
  Press(kScreen + "LeaveGameButton");
  Press(kScreen + "LeaveGamePanel/Panel/NoButton");
  EXPECT_FALSE(Active(kScreen + "LeaveGamePanel"));
  EXPECT_EQ(LeaveRequests(), 0);
  Run(1.0);
  EXPECT_GT(engine->Time(), before + 1.0) << "leaving never pauses an online match";
  EXPECT_TRUE(Showing(GameScreens::OnlineGamePlayScreen));
}

// Home on the result panel leaves the room; the "Win" record is sent once the room is left.
TEST_F(OnlineMatchScreen, HomeAfterAWinSendsTheWinRecordOnLeaving) {
  SignIn("ann");
  OpenScreen();
  online.sink->DisplayResult("PLAYER1");
  Press(kResult + "HomeButton");
  EXPECT_FALSE(Active(kResult + "WinningMedal"));
  EXPECT_FALSE(Active(kResult + "CongratsMessage"));
  EXPECT_EQ(LeaveRequests(), 1);
  ConfirmLeave();
  ASSERT_EQ(wallet.sent.size(), 1U);
  EXPECT_EQ(wallet.sent[0].matchWinOrLose, "Win");
  EXPECT_EQ(wallet.sent[0].coinsAfter, 120);
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
}

// A result arriving while the leave question is open closes it: the record stays "Win".
TEST_F(OnlineMatchScreen, AResultClosesAnOpenLeavePanel) {
  SignIn("ann");
  OpenScreen();
  Press(kScreen + "LeaveGameButton");
  online.sink->DisplayResult("PLAYER1");
  EXPECT_FALSE(Active(kScreen + "LeaveGamePanel"));
  EXPECT_EQ(wallet.record.matchWinOrLose, "Win");
}

// A leave the service never confirms ends the connection after the bound instead of
// holding the player on the screen.
TEST_F(OnlineMatchScreen, AnUnconfirmedLeaveDisconnectsAfterTheBound) {
  OpenScreen();
  Press(kScreen + "LeaveGameButton");
  Press(kScreen + "LeaveGamePanel/Panel/YesButton");
  Run(OnlineGamePlayScreenHandler::kLeaveConfirmSeconds - 1.0);
  EXPECT_EQ(roomLog.disconnects, 0);
  EXPECT_TRUE(Showing(GameScreens::OnlineGamePlayScreen));
  Run(2.0);
  EXPECT_EQ(roomLog.disconnects, 1);
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  EXPECT_EQ(online.resets, 1);
}

// The connection drops before the result: seat 1 and seat 2 each lose to the other and see
// "Internet connection interrupted"; any other seat only sees the message.
TEST_F(OnlineMatchScreen, ALostConnectionGivesTheMatchToTheOtherSeat) {
  struct Case {
    std::string own;
    int winnerSeat;  // 0: no result
  };
  for (const Case& c : {Case{"PLAYER1", 2}, Case{"PLAYER2", 1}, Case{"PLAYER3", 0}}) {
    SCOPED_TRACE(c.own);
    Fresh("ann");
    online.own = c.own;
    OpenScreen();
    roomLog.connected = false;
    roomLog.handlers.disconnected("ServerGone");
    Run(0.3);
    EXPECT_EQ(online.sink->ResultPanelShowing(), c.winnerSeat != 0);
    EXPECT_TRUE(Screen().Messages().IsShown());
    EXPECT_EQ(TextAt(kScreen + "MessagePanel/Text"), "Internet connection interrupted");
    EXPECT_EQ(MessageIcon(), Screen().connectionLostSprite);
    if (c.winnerSeat != 0) {
      EXPECT_TRUE(WinnerMarked(c.winnerSeat));
      EXPECT_EQ(wallet.record.matchWinOrLose, "Lose");
      EXPECT_EQ(wallet.balanceWrites, std::vector<int>{100});
    } else {
      EXPECT_EQ(wallet.record.matchWinOrLose, "");
    }
    Run(10.0);
    EXPECT_EQ(online.sink->ResultPanelShowing(), c.winnerSeat != 0)
        << "the result stays until home";
  }
}

// Once the result panel shows, losing the connection changes nothing on the screen.
TEST_F(OnlineMatchScreen, ALostConnectionAfterTheResultChangesNothing) {
  SignIn("ann");
  OpenScreen();
  online.sink->DisplayResult("PLAYER1");
  Run(0.3);
  roomLog.connected = false;
  roomLog.handlers.disconnected("ServerGone");
  Run(0.3);
  EXPECT_FALSE(Screen().Messages().IsShown());
  EXPECT_TRUE(WinnerMarked(1));
  EXPECT_EQ(wallet.record.matchWinOrLose, "Win");
  EXPECT_EQ(TextAt(kResult + "CongratsMessage"), "Congradulations You won 20 coins");
}

// Off the match screen, or while leaving, a lost connection settles nothing.
TEST_F(OnlineMatchScreen, ALostConnectionOffTheMatchOrWhileLeavingSettlesNothing) {
  roomLog.connected = false;
  roomLog.handlers.disconnected("ServerGone");
  EXPECT_EQ(wallet.record.matchWinOrLose, "");
  EXPECT_TRUE(wallet.balanceWrites.empty());

  roomLog.connected = true;
  roomLog.handlers.connected("eu");
  OpenScreen();
  Press(kScreen + "LeaveGameButton");
  Press(kScreen + "LeaveGamePanel/Panel/YesButton");
  roomLog.connected = false;
  roomLog.handlers.disconnected("ServerGone");
  Run(0.3);
  EXPECT_EQ(wallet.record.matchWinOrLose, "Leave");
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
}

// The profile of another seat: picture on both pictures, upper-case name, e-mail, counts,
// losses and the win percentage rounded half to even.
TEST_F(OnlineMatchScreen, AProfileShowsItsFiguresWithThePercentageRoundedHalfToEven) {
  OpenScreen();
  struct Case {
    int games;
    int wins;
    const char* percentage;
  };
  for (const Case& c :
       {Case{0, 0, "0%"}, Case{8, 3, "38%"}, Case{8, 1, "12%"}, Case{8, 5, "62%"},
        Case{200, 1, "0%"}, Case{200, 3, "2%"}, Case{3, 2, "67%"}, Case{4, 4, "100%"}}) {
    SCOPED_TRACE(std::to_string(c.wins) + " of " + std::to_string(c.games));
    online.sink->DisplayUserProfile({"Bob Stone", "bob@example.org", c.games, c.wins});
    EXPECT_TRUE(Active(kScreen + "ProfilePanel"));
    EXPECT_EQ(TextAt(kProfile + "Username"), "BOB STONE");
    EXPECT_EQ(TextAt(kProfile + "Email"), "bob@example.org");
    EXPECT_EQ(TextAt(kProfile + "Figures/GamesPlayed/Value"), std::to_string(c.games));
    EXPECT_EQ(TextAt(kProfile + "Figures/Wins/Value"), std::to_string(c.wins));
    EXPECT_EQ(TextAt(kProfile + "Figures/Losses/Value"), std::to_string(c.games - c.wins));
    EXPECT_EQ(TextAt(kProfile + "Figures/WinPercentage/Value"), c.percentage);
  }
}

TEST_F(OnlineMatchScreen, TheProfilePictureEnlargesSilentlyAndTheCloseButtonSounds) {
  OpenScreen();
  auto picture = std::make_shared<Picture>(4, 4, Color{200, 40, 40, 255});
  online.sink->SetProfileAvatarImage(picture);
  online.sink->DisplayUserProfile({"bob", "bob@example.org", 2, 1});
  EXPECT_EQ(Screen().Profile().Picture(), picture);
  const std::size_t sounds = audio.played.size();
  Press(kProfile + "AvatarButton");
  EXPECT_TRUE(Screen().Profile().EnlargedPictureOpen());
  Run(0.5);
  Press(kScreen + "ProfilePanel/AvatarPicturePanel/Frame/CloseAvatarPanelButton");
  EXPECT_FALSE(Screen().Profile().EnlargedPictureOpen());
  EXPECT_EQ(audio.played.size(), sounds) << "the picture buttons play no sound";
  Run(0.5);
  Press(kProfile + "CloseButton");
  EXPECT_FALSE(Active(kScreen + "ProfilePanel"));
  EXPECT_EQ(audio.played.size(), sounds + 1);
}

// The three messages with their icons and hide times.
TEST_F(OnlineMatchScreen, EachMessageHasItsIconAndHideTime) {
  OpenScreen();
  using Show = void (OnlineGamePlayScreenHandler::*)(const std::string&);
  struct Case {
    Show show;
    PicturePtr OnlineGamePlayScreenHandler::*icon;
    double seconds;
    const char* text;
  };
  for (const Case& c :
       {Case{&OnlineGamePlayScreenHandler::DisplayConnectionLostMessage,
             &OnlineGamePlayScreenHandler::connectionLostSprite, 5.0,
             "Internet connection interrupted"},
        Case{&OnlineGamePlayScreenHandler::DisplayOpponentLeftTheGameMessage,
             &OnlineGamePlayScreenHandler::leftGameSprite, 5.0, "Bob left the game"},
        Case{&OnlineGamePlayScreenHandler::DisplayNoRecordFoundMessage,
             &OnlineGamePlayScreenHandler::noRecordSprite, 2.0, "No Stats Found"}}) {
    SCOPED_TRACE(c.text);
    (Screen().*c.show)(c.text);
    EXPECT_EQ(TextAt(kScreen + "MessagePanel/Text"), c.text);
    EXPECT_EQ(MessageIcon(), Screen().*c.icon);
    EXPECT_NE(MessageIcon(), nullptr);
    Run(c.seconds - 0.1);
    EXPECT_TRUE(Screen().Messages().IsShown());
    Run(0.2);
    EXPECT_FALSE(Screen().Messages().IsShown());
    Run(0.5);
  }
}

// A later message does not cancel an earlier one's hide: the connection-lost hide at 5 s
// also takes down a no-record message shown at 4 s, whose own hide at 6 s then takes down
// the next message.
TEST_F(OnlineMatchScreen, ALaterMessageKeepsTheEarlierHide) {
  OpenScreen();
  Screen().DisplayConnectionLostMessage("Internet connection interrupted");
  Run(4.0);
  Screen().DisplayNoRecordFoundMessage("No Stats Found");
  Run(0.9);
  EXPECT_TRUE(Screen().Messages().IsShown());
  Run(0.2);
  EXPECT_FALSE(Screen().Messages().IsShown()) << "the first message's hide came at 5 s";
  Screen().DisplayOpponentLeftTheGameMessage("Bob left the game");
  Run(1.0);
  EXPECT_FALSE(Screen().Messages().IsShown()) << "the no-record hide at 6 s still came";
}

// The room-key panel shows the key; sharing sends "ROOM KEY: " and the stored key.
TEST_F(OnlineMatchScreen, TheRoomKeyPanelSharesTheStoredKey) {
  OpenScreen(1);
  PreferenceManager::RoomKey("K7Q2");
  online.sink->ShowRoomKeyPanel("K7Q2");
  EXPECT_TRUE(Active(kScreen + "RoomKeyPanel"));
  EXPECT_EQ(TextAt(kScreen + "RoomKeyPanel/RoomKeyText"), "K7Q2");
  const std::size_t sounds = audio.played.size();
  Press(kScreen + "RoomKeyPanel/ShareKeyButton");
  ASSERT_EQ(share.shared.size(), 1U);
  EXPECT_EQ(share.shared[0], (std::pair<std::string, std::string>{"ROOM KEY: ", "K7Q2"}));
  EXPECT_EQ(TextAt(kScreen + "RoomKeyPanel/ShareNotice"), "Shared");
  EXPECT_EQ(audio.played.size(), sounds + 1);

  PreferenceManager::RoomKey("");
  Press(kScreen + "RoomKeyPanel/ShareKeyButton");
  EXPECT_EQ(share.shared.back(), (std::pair<std::string, std::string>{"ROOM KEY: ", ""}));
  online.sink->HideRoomKeyPanel();
  EXPECT_FALSE(Active(kScreen + "RoomKeyPanel"));
}

TEST_F(OnlineMatchScreen, ResultEntriesNameTheRowsAndKeepAPictureWhenNoneIsGiven) {
  OpenScreen();
  auto picture = std::make_shared<Picture>(4, 4, Color{10, 120, 40, 255});
  online.sink->SetResultEntry(1, "bob", picture);
  online.sink->SetResultEntry(1, "Bob", nullptr);
  online.sink->SetResultEntry(7, "nobody", nullptr);
  EXPECT_EQ(TextAt(kResult + "Player2/Name"), "Bob");
  EXPECT_EQ(engine->Find(kResult + "Player2/Avatar")->GetComponent<Image>()->picture, picture);
}

// The online match screen's panels and messages in both themes, over the table's felt.
class OnlineMatchScreenGallery : public ScreenGalleryOf<OnlineMatchScreen> {
 protected:
  void Seats() {
    online.sink->SetResultEntry(0, "Ann", ui::DefaultAvatar());
    online.sink->SetResultEntry(1, "Bob", ui::SeatPicture(3));
  }
  // A full two-player room at these scores.
  void Seated(std::array<int, 4> points) {
    OpenScreen(2, 2, 25);
    Seats();
    online.points = points;
  }
  // Back to the menu, with the last message gone.
  void Home() {
    Press(kResult + "HomeButton");
    ConfirmLeave();
    Run(5.5);
  }
};

TEST_F(OnlineMatchScreenGallery, EveryPanelInBothThemes) {
  Felt();
  SignIn("Ann");
  for (const char* mode : {"Light", "Dark"}) {
    Theme(mode);
    PreferenceManager::RoomKey("K7Q2");
    OpenScreen(1, 2, 25);
    online.sink->ShowRoomKeyPanel("K7Q2");
    Shot("28-online-waiting-room-key");
    Press(kScreen + "RoomKeyPanel/ShareKeyButton");
    roomLog.handlers.playerEntered({2, "PLAYER2"});
    online.sink->HideRoomKeyPanel();
    Seats();

    Press(kScreen + "LeaveGameButton");
    Shot("29-online-leave-panel");
    Press(kScreen + "LeaveGamePanel/Panel/NoButton");

    online.sink->SetProfileAvatarImage(ui::SeatPicture(3));
    // Another seat's profile comes without the address.
    online.sink->DisplayUserProfile({"Bob Stone", "", 40, 25});
    Shot("30-online-profile");
    Press(kProfile + "CloseButton");

    online.points = {105, 60, 0, 0};
    online.sink->DisplayResult("PLAYER1");
    Shot("31-online-result-won");
    Home();

    Seated({40, 55, 0, 0});
    online.sink->DisplayResult("PLAYER1");
    online.sink->DisplayOpponentLeftTheGameMessage("Bob left the game");
    Run(0.2);
    Shot("32-online-opponent-left");
    Home();

    Seated({70, 100, 0, 0});
    online.sink->DisplayResult("PLAYER2");
    Shot("33-online-result-lost");
    Home();

    roomLog.connected = true;
    roomLog.handlers.connected("eu");
    Seated({35, 45, 0, 0});
    roomLog.connected = false;
    roomLog.handlers.disconnected("ServerGone");
    Run(0.2);
    Shot("34-online-connection-lost");
    Home();
    roomLog.connected = true;
    roomLog.handlers.connected("eu");
    Run(6.0);
  }
}

}  // namespace
}  // namespace quarzel::test
