/*
 * Presses through the master-mode screens, has the app charge an entry fee and end a match, then
 * compares the wallet, the device preferences and the player's cloud record. A test that plays
 * runs SignedInWithCoins, EnterMaster and PayFeeForThreeSeats in that order, since each relies on
 * the player, screen or balance the one before it left. The match then ends through a result
 * handed to the match sink, through the real table, or by stopping the app. Cloud writes land
 * asynchronously, so the helpers poll with a timeout before they compare.
 */
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "app/ports/master_mode_port.h"
#include "app/preference_manager.h"
#include "app/screens/main_screen_handler.h"
#include "backend/cloud/backend_manager.h"
#include "engine/rules/computer_names.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/text_input.h"
#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

// Besides being typed into, this field tells the two modes apart: both use the same selection
// screen, but the field is active only after the master button, not after the offline one.
constexpr const char* kFee =
    "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/EntryFeeAmount";
constexpr const char* kFeeLimit =
    "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/EntryFeeLimitText";
constexpr const char* kFeeError =
    "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/DisplayErrorMessage";
constexpr const char* kThreeSeats =
    "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/ThreePlayersButton";
constexpr const char* kResult = "Canvas/OfflineGamePlayScreen/ResultPanel";
constexpr const char* kWinningText = "Canvas/OfflineGamePlayScreen/ResultPanel/Panel/WinningText";
constexpr const char* kHome = "Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton";

// A master match from the menu to its settlement with the real wallet against the real
// server: the balance, the master counters and the match entry are read back from the cloud.
class MasterModeCloud : public CloudShellApp {
 protected:
  // The wallet choice and the match link are in place before the base SetUp runs. RealTable is
  // asked here and not in a constructor, where a derived fixture's override would not take effect
  // yet.
  void SetUp() override {
    realWallet = true;
    if (RealTable())
      realMatch = std::make_unique<OfflineMatchLink>(services());
    CloudShellApp::SetUp();
  }
  // With false the test plays the match manager's part and reports results through match.sink;
  // with true the match link plays a real match.
  virtual bool RealTable() const { return false; }

  BackendManager& Backend() { return *BackendManager::Instance(); }

  // Reads /db/<path> with the admin credential; null when nothing is stored there.
  nlohmann::json CloudAt(const std::string& path) {
    // A failed read marks the test as failed without stopping it, and the caller gets null just as
    // for an empty path. Inside a polling Until, a single failed read therefore fails the test
    // even if a later one succeeds.
    const std::optional<nlohmann::json> value = AdminGet(path);
    EXPECT_TRUE(value.has_value()) << path << " could not be read";
    return value.value_or(nlohmann::json());
  }
  // Needs uid, so it is of use only after SignedInWithCoins has registered the player. Each call
  // reads the cloud again.
  nlohmann::json User() { return CloudAt("users/" + uid); }

  // Seeds the fee limit and the turn time, registers a player, gives them `coins` in the
  // cloud, and signs the app in with the wallet holding those values.
  void SignedInWithCoins(int coins, int limit = 50, int turnSeconds = 30) {
    // The order matters: the limit and settings are stored before the app reads them, and the
    // coins can be written only once registration has returned the uid. A failing ASSERT leaves
    // just this helper, not the calling test.
    ToMainMenuConnected();
    ASSERT_EQ(AdminPut("MaxMastermodeLimit", std::to_string(limit)), 200);
    ASSERT_EQ(AdminPut("gameSettings", nlohmann::json{{"playMasterTimer", turnSeconds},
                                                      {"colorPalette",
                                                       {{"primary", "#112233"},
                                                        {"secondary", "#445566"},
                                                        {"background", "#778899"}}}}
                                           .dump()),
              200);
    ASSERT_TRUE(Until([this] { return Backend().Initialized(); }, 10));
    uid = RegisterPlayer("ada", "ada@example.com", "correct-horse-42");
    ASSERT_FALSE(uid.empty()) << "registration failed";
    ASSERT_EQ(AdminPut("users/" + uid + "/coins", std::to_string(coins)), 200);
    engine->Find("Canvas/MainScreen")->GetComponent<MainScreenHandler>()->SetHUD();
    ReloadWallet(coins, limit);
    Backend().GetGameSettings();
    // Settings arrive asynchronously. Comparing the timer, and not only testing that settings
    // exist, keeps an earlier read from ending the wait.
    ASSERT_TRUE(Until(
        [&] {
          return Backend().gameSettings && Backend().gameSettings->playMasterTimer == turnSeconds;
        },
        10));
  }

  // The wallet reads the cloud again and holds what it now says.
  void ReloadWallet(int coins, int limit) {
    // Both values are awaited together, since the balance could already match while the wallet
    // still holds the previous limit.
    services().wallet->RefreshCloudValues();
    ASSERT_TRUE(Until(
        [&] {
          return services().wallet->Coins() == coins && services().wallet->MaxEntryFee() == limit;
        },
        10))
        << "the wallet never read " << coins << " coins and limit " << limit;
  }

  void EnterMaster() {
    ASSERT_TRUE(Press("Canvas/MainScreen/PlayMasterButton"));
    ASSERT_TRUE(Showing(GameScreens::SelectGameTypeScreen));
    ASSERT_TRUE(Active(kFee));
  }

  // Types the fee, chooses three seats and waits for the charge to land in the cloud
  // and come back to the wallet, as it has long before any real match ends.
  void PayFeeForThreeSeats(int balanceBefore, int fee) {
    // For 100 coins and a fee of 10, the cloud and then the wallet must both reach 90. The default
    // of -1 keeps a missing balance from matching even when the fee takes everything and the
    // expected value is 0.
    ASSERT_TRUE(TypeInto(kFee, std::to_string(fee)));
    ASSERT_TRUE(Press(kThreeSeats));
    ASSERT_TRUE(Showing(GameScreens::OfflineGamePlayScreen));
    const int after = balanceBefore - fee;
    ASSERT_TRUE(Until([&] { return User().value("coins", -1) == after; }, 10));
    ASSERT_TRUE(Until([&] { return services().wallet->Coins() == after; }, 10));
  }

  // Expected outcome of one match. `coins` is the live balance, while `coinsAfter` is the balance
  // written inside the match entry. A counter of -1 demands that the field is absent, because
  // ExpectCloud reads both counters with -1 as the default.
  struct Settled {
    int coins;
    int masterWins;  // -1: never written
    int masterLose;
    int coinsAfter;
    const char* matchWinOrLose;
  };
  // The cloud after a settlement, and the one match entry it holds.
  void ExpectCloud(const Settled& s, int coinsBefore, int entryFee) {
    // Declared outside the lambda so that the last record read serves both the failure message and
    // the checks below.
    nlohmann::json user;
    ASSERT_TRUE(Until(
        [&] {
          user = User();
          return user.value("coins", -1) == s.coins && user.contains("Matches") &&
                 user.value("MasterWins", -1) == s.masterWins &&
                 user.value("MasterLose", -1) == s.masterLose;
        },
        10))
        << user.dump();
    // Exactly one entry: a match settled twice would show up here as a second one.
    ASSERT_EQ(user["Matches"].size(), 1U) << user.dump();
    // The entry is stored as a string holding JSON, under a key the test does not know, so the
    // first element is taken and parsed a second time.
    const nlohmann::json entry =
        nlohmann::json::parse(user["Matches"].begin()->get<std::string>(), nullptr, false);
    EXPECT_EQ(entry.value("coinsBefore", -1), coinsBefore);
    EXPECT_EQ(entry.value("entryFee", -1), entryFee);
    EXPECT_EQ(entry.value("coinsAfter", -1), s.coinsAfter);
    EXPECT_EQ(entry.value("matchWinOrLose", ""), s.matchWinOrLose);
    EXPECT_EQ(entry.value("playWithBotorPlayer", ""), "Bot");
    EXPECT_FALSE(entry.value("time", "").empty());
  }

  // Belongs to the fixture and not to the app, so the record can still be read after StopApp and
  // StartApp.
  std::string uid;
};

// The result is reported through the match port, as the match manager does.
using MasterSettlement = MasterModeCloud;

// The fee of 10 leaves 90, and three seats times 10 pay 30, which makes 120 in the cloud, the
// wallet and the menu.
TEST_F(MasterSettlement, AWinPaysSeatsTimesFeeRecordsItAndGivesTheDifficultyBack) {
  PreferenceManager::DifficultyMode("Medium");
  SignedInWithCoins(100);
  EnterMaster();
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard");
  PayFeeForThreeSeats(100, 10);
  // The result is reported only after the match has started, as the sink is driven by hand here.
  ASSERT_TRUE(RunUntil([this] { return match.starts == 1; }, 5));
  // Points by seat: Player1 leads, in agreement with the winner named below, and the fourth seat
  // stays at 0 because three are playing.
  match.points = {60, 20, 35, 0};
  match.sink->DisplayResult("Player1");
  EXPECT_EQ(TextAt(kWinningText), "Congradulations! You Win 30 Coins.");
  EXPECT_TRUE(Active("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/WinningMedal"));
  ExpectCloud({120, 1, -1, 120, "Win"}, 100, 10);
  EXPECT_TRUE(Until(
      [this] { return User().value("wins", 0) == 1 && User().value("totalGamesPlayed", 0) == 1; },
      10))
      << "a master win counts as a played game and a win";
  EXPECT_TRUE(Until([this] { return services().wallet->Coins() == 120; }, 10));
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Medium");
  ASSERT_TRUE(Press(kHome));
  ASSERT_TRUE(Until([this] { return TextAt("Canvas/MainScreen/CoinsChip/Coins") == "120"; }, 5))
      << TextAt("Canvas/MainScreen/CoinsChip/Coins");
}

TEST_F(MasterSettlement, ALossKeepsTheFeeAndHardUntilTheOfflineChoice) {
  PreferenceManager::DifficultyMode("Medium");
  SignedInWithCoins(100);
  EnterMaster();
  PayFeeForThreeSeats(100, 10);
  ASSERT_TRUE(RunUntil([this] { return match.starts == 1; }, 5));
  match.points = {20, 60, 35, 0};
  match.sink->DisplayResult("Player2");
  EXPECT_EQ(TextAt(kWinningText), "Don't Lose Hope. Try Next Time.");
  // The fee was taken at the start, so a loss moves no further coins: 90 stays 90, and only the
  // loss counter is written.
  ExpectCloud({90, -1, 1, 90, "Lose"}, 100, 10);
  EXPECT_TRUE(Until([this] { return User().value("totalGamesPlayed", 0) == 1; }, 10));
  // The default is -1, so this passes only if the field exists and holds 0.
  EXPECT_EQ(User().value("wins", -1), 0);
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard") << "a loss keeps the forced difficulty";
  ASSERT_TRUE(Press(kHome));
  EXPECT_TRUE(services().masterMode->isMasterModePlaying()) << "the flag outlives the match";
  ASSERT_TRUE(Press("Canvas/MainScreen/PlayOfflineButton"));
  EXPECT_FALSE(services().masterMode->isMasterModePlaying());
  EXPECT_FALSE(Active(kFee));
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Medium");
}

TEST_F(MasterSettlement, ClosingTheAppMidMatchKeepsTheFeeAndWritesNoRecord) {
  PreferenceManager::DifficultyMode("Easy");
  SignedInWithCoins(100);
  EnterMaster();
  PayFeeForThreeSeats(100, 10);
  ASSERT_TRUE(RunUntil([this] { return match.starts == 1; }, 5));
  // The app goes down without any result reported, while the server keeps running and its record
  // stays readable.
  StopApp();
  StartApp();
  ToMainMenuConnected();
  EXPECT_FALSE(services().masterMode->isMasterModePlaying()) << "a new run starts offline";
  // Absence cannot be polled for; the pause gives a late settlement write the chance to appear
  // before the record is checked.
  Wait(1);
  const nlohmann::json user = User();
  EXPECT_EQ(user.value("coins", -1), 90) << user.dump();
  EXPECT_FALSE(user.contains("Matches")) << user.dump();
  EXPECT_FALSE(user.contains("MasterLose"));
  EXPECT_FALSE(user.contains("MasterWins"));
  // The kept difficulty survives the restart and comes back with the offline choice.
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard");
  ASSERT_TRUE(Press("Canvas/MainScreen/PlayOfflineButton"));
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Easy");
}

TEST_F(MasterSettlement, TheFeeMustLieBetweenOneAndTheSmallerOfBalanceAndLimit) {
  SignedInWithCoins(50, 50);
  EnterMaster();
  EXPECT_EQ(TextAt(kFeeLimit), "Enter Entry Fee b/w 1-50");
  // The match record is open as soon as the master screen is entered, before any fee is accepted.
  EXPECT_EQ(services().wallet->CurrentMatch().playWithBotorPlayer, "Bot");
  struct Case {
    int balance;
    int limit;
    const char* fee;
  };
  // The first two cases separate the two limits: 51 fails against a balance of 50 although 60 is
  // allowed, then fails against a limit of 50 although the balance is 60. The others are below 1
  // or are not whole numbers.
  const Case refused[] = {
      {50, 60, "51"},  // above the balance, within the limit
      {60, 50, "51"},  // above the limit, within the balance
      {50, 50, "0"},  {50, 50, "-1"}, {50, 50, ""}, {50, 50, "ten"}, {50, 50, "5.5"},
  };
  for (const Case& c : refused) {
    // The wallet must hold this case's balance and limit before the fee is typed, so the cloud is
    // written first and then read back. A refusal stays on the same screen, which lets the next
    // case start without entering master mode again.
    ASSERT_EQ(AdminPut("users/" + uid + "/coins", std::to_string(c.balance)), 200);
    ASSERT_EQ(AdminPut("MaxMastermodeLimit", std::to_string(c.limit)), 200);
    ReloadWallet(c.balance, c.limit);
    ASSERT_TRUE(TypeInto(kFee, c.fee));
    ASSERT_TRUE(Press(kThreeSeats));
    EXPECT_TRUE(Showing(GameScreens::SelectGameTypeScreen)) << "fee '" << c.fee << "' accepted";
    EXPECT_TRUE(Active(kFeeError)) << c.fee;
    EXPECT_EQ(User().value("coins", -1), c.balance) << "no coins move";
  }
  // The upper bound itself is allowed: a fee of 50 from 50 coins is accepted and leaves 0.
  ASSERT_EQ(AdminPut("users/" + uid + "/coins", "50"), 200);
  ASSERT_EQ(AdminPut("MaxMastermodeLimit", "50"), 200);
  ReloadWallet(50, 50);
  PayFeeForThreeSeats(50, 50);
  EXPECT_EQ(PreferenceManager::GetInt(keys::kEntryFeeAmount, 0), 50);
  EXPECT_EQ(services().wallet->CurrentMatch().entryFee, 50);
}

using MasterEntry = MasterModeCloud;

TEST_F(MasterEntry, NeedsTheRoomServiceAndThenASignedInPlayer) {
  ToMainMenuConnected();
  ASSERT_TRUE(Press("Canvas/MainScreen/PlayMasterButton"));
  EXPECT_TRUE(Showing(GameScreens::LoginAndRegistrationScreen)) << "signed out goes to sign-in";
  EXPECT_FALSE(services().masterMode->isMasterModePlaying());
  Ui().DeactivateScreen(GameScreens::LoginAndRegistrationScreen);

  StopServer();
  // The app has to notice the lost connection first; a press before that would still find it
  // marked as connected.
  ASSERT_TRUE(Until([this] { return !Game().connectedToRoomServer; }, 10));
  // A stored name gets past the sign-in step tested above, so the refusal that follows comes from
  // the connection.
  PreferenceManager::Username("ada");
  ASSERT_TRUE(Press("Canvas/MainScreen/PlayMasterButton"));
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), "Internet connection interrupted");
  EXPECT_FALSE(services().masterMode->isMasterModePlaying());
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Easy") << "nothing forced when refused";
}

using MasterTurnTime = MasterModeCloud;

// The turn time is the cloud's playMasterTimer, read anew at each use; without usable
// settings (none read yet, no timer in them, or one that is not positive) the person has
// 15 seconds.
TEST_F(MasterTurnTime, ComesFromTheCloudSettingsElseFifteenSeconds) {
  ToMainMenuConnected();
  // A link of its own, so the turn time can be asked for without playing a match.
  OfflineMatchLink link(services());
  ASSERT_TRUE(Until([this] { return Backend().Initialized(); }, 10));
  // Gives an unexpected settings read time to arrive before the check that there was none.
  Wait(0.5);
  ASSERT_FALSE(Backend().gameSettings.has_value()) << "nobody signed in: nothing read yet";
  EXPECT_EQ(link.PlayerTimeOut(), 15.0F);
  SignedInWithCoins(100, 50, 30);
  EXPECT_EQ(link.PlayerTimeOut(), 30.0F);
  struct Case {
    const char* settings;
    int read;  // playMasterTimer as the back end keeps it
    float turnTime;
  };
  // Neighbouring cases differ in `read` (30 from the sign-in, then 7, 9, 0, 12, -3), so the wait
  // below cannot be satisfied by the previous settings. A timer given as text is converted, a
  // missing one is kept as 0, and -3 is kept as it is; the last two both give 15 seconds.
  const Case cases[] = {
      {R"({"playMasterTimer": 7})", 7, 7.0F},
      {R"({"playMasterTimer": "9"})", 9, 9.0F},
      {R"({"colorPalette": {"primary": "#000000"}})", 0, 15.0F},
      {R"({"playMasterTimer": 12})", 12, 12.0F},
      {R"({"playMasterTimer": -3})", -3, 15.0F},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AdminPut("gameSettings", c.settings), 200) << c.settings;
    Backend().GetGameSettings();
    ASSERT_TRUE(Until(
        [&] { return Backend().gameSettings && Backend().gameSettings->playMasterTimer == c.read; },
        10))
        << c.settings;
    EXPECT_EQ(link.PlayerTimeOut(), c.turnTime) << c.settings;
  }
}

// The real table: the person's moves, the turn time and the leave are the match's own.
class MasterOnTheTable : public MasterModeCloud {
 protected:
  bool RealTable() const override { return true; }
  // Relies on realMatch, which SetUp creates because RealTable returns true here.
  OfflineDominoesGamePlayManager& Manager() { return *realMatch->Manager(); }
};

TEST_F(MasterOnTheTable, ThePersonsTurnTimeRunningOutLosesTheFee) {
  SignedInWithCoins(100, 50, 2);
  EnterMaster();
  PayFeeForThreeSeats(100, 10);
  // The person never plays: the first turn that is theirs runs out after 2 seconds.
  ASSERT_TRUE(RunUntil([this] { return Active(kResult); }, 90)) << "the match never ended";
  EXPECT_EQ(TextAt(kWinningText), "Sorry! Match end due to time out");
  const auto& state = Manager().Match().State();
  ASSERT_TRUE(state.winner.has_value());
  // The person is Player1, so the win must go to a computer seat. That winner is compared with
  // both computer seats, one of them itself, which proves it has the higher points or ties.
  EXPECT_NE(*state.winner, rules::Player::Player1);
  EXPECT_GE(state.Points(*state.winner), state.Points(rules::Player::Player2));
  EXPECT_GE(state.Points(*state.winner), state.Points(rules::Player::Player3));
  // Running out of time is settled as a loss, with the loss counter written, and not as a leave.
  ExpectCloud({90, -1, 1, 90, "Lose"}, 100, 10);
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard");
}

TEST_F(MasterOnTheTable, LeavingMidMatchRecordsALeaveAndGivesTheDifficultyBack) {
  PreferenceManager::DifficultyMode("Medium");
  SignedInWithCoins(100);
  EnterMaster();
  PayFeeForThreeSeats(100, 10);
  ASSERT_TRUE(RunUntil([this] { return Active("MatchTableHud"); }, 10)) << "the match never began";
  // The computer seats play under personal names from the master list.
  const auto& names = rules::ComputerNames();
  // Seat 0 is the person; seats 1 and 2 are the computer players.
  for (std::size_t seat = 1; seat < 3; ++seat) {
    const std::string& shown = Manager().SeatNames()[seat];
    EXPECT_NE(std::find(names.begin(), names.end(), shown), names.end()) << shown;
  }
  ASSERT_TRUE(Press("Canvas/OfflineGamePlayScreen/LeaveGameButton"));
  ASSERT_TRUE(Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/YesButton"));
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  // The fee stays paid, but neither counter is written: a leave shows only in the match entry.
  ExpectCloud({90, -1, -1, 90, "Leave"}, 100, 10);
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Medium");
}

}  // namespace
}  // namespace quarzel::test
