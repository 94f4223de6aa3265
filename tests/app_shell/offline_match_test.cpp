/*
 * Drives offline and entry-fee matches through the app shell by pressing buttons, advancing time
 * and reading back panels, texts and stored values. The path runs from the main menu through the
 * seat choice to the match screen. The match behind that screen is a double, `match`: it counts
 * starts and resets, supplies the scores, and holds the sink through which a test reports a
 * winner. Effects are then read from `wallet`, `cloud`, `ads` and PreferenceManager. The match
 * starts three seconds after its screen opens, so tests that need a started match run 3.1 seconds
 * before reporting a result.
 */
#include "app/ports/master_mode_port.h"
#include "app/screens/offline_game_play_screen_handler.h"
#include "platform/engine/image.h"
#include "platform/engine/text_input.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// Works without signing in, so tests that need a player call SignIn before ToMatch; a game is
// counted as soon as the match screen opens.
class OfflineMatch : public ShellApp {
 protected:
  // The default button gives a four-seat match. A failed ASSERT here returns from this helper
  // only, so the calling test still runs its next lines.
  void ToMatch(const char* seatsButton = "FourPlayersButton") {
    ToMainMenu();
    Press("Canvas/MainScreen/PlayOfflineButton");
    ASSERT_TRUE(Showing(GameScreens::SelectGameTypeScreen));
    Press(std::string("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/") + seatsButton);
    ASSERT_TRUE(Showing(GameScreens::OfflineGamePlayScreen));
  }
  OfflineGamePlayScreenHandler& Screen() {
    return *Ui().Handler<OfflineGamePlayScreenHandler>(GameScreens::OfflineGamePlayScreen);
  }
  std::string Winning() {
    return TextAt("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/WinningText");
  }
  // Seats are numbered from 1, as in the panel's object names, while `match.points` is indexed
  // from 0.
  bool RowShown(int seat) {
    return Active("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/Player" + std::to_string(seat));
  }
  bool WinnerMark(int seat) {
    return Active("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/Player" + std::to_string(seat) +
                  "/Winner");
  }
};

TEST_F(OfflineMatch, FourPlayersStartThreeSecondsLaterAndLeavingReturnsWithAnInterstitial) {
  // Loading has to come before the leave: an interstitial that is not loaded by then is not shown
  // later, as the next test checks.
  ads->LoadInterstitialNow();
  ToMatch();
  EXPECT_EQ(*Game().GameType, "OfflinePlayerVsAI");
  EXPECT_EQ(*Game().NumberOfPlayers, "FourPlayersGame");
  EXPECT_FALSE(services().masterMode->isMasterModePlaying());
  // 2.8 seconds stays short of the three-second start; the further 0.3 brings the total to 3.1 and
  // passes it.
  Run(2.8);
  EXPECT_EQ(match.starts, 0) << "started before 3 seconds";
  Run(0.3);
  EXPECT_EQ(match.starts, 1);

  Press("Canvas/OfflineGamePlayScreen/LeaveGameButton");
  EXPECT_TRUE(Active("Canvas/OfflineGamePlayScreen/LeaveGamePanel"));
  // Opening the leave panel does not stop time at once. The scale drops from 1 to 0 after half a
  // second, so the check is made on both sides of that delay.
  EXPECT_FLOAT_EQ(engine->TimeScale(), 1.0F) << "paused before half a second";
  Run(0.6);
  EXPECT_FLOAT_EQ(engine->TimeScale(), 0.0F) << "the leave panel pauses the game";
  // Taken just before leaving, so the later check measures the one request that follows the
  // interstitial being shown, whatever was requested earlier.
  const int requestsBefore = Ads().RegularAdRequests();
  Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/YesButton");
  // Yes is pressed while the time scale is 0, so leaving must set it back to 1 or the main menu
  // would inherit a stopped clock.
  EXPECT_FLOAT_EQ(engine->TimeScale(), 1.0F);
  EXPECT_TRUE(Showing(GameScreens::MainScreen));
  EXPECT_EQ(match.resets, 1);
  EXPECT_EQ(match.boardResets, 1);
  EXPECT_FALSE(Ads().RegularAdShowing()) << "the interstitial waits half a second";
  Run(0.6);
  EXPECT_TRUE(Ads().RegularAdShowing());
  EXPECT_EQ(Ads().RegularAdRequests(), requestsBefore + 1) << "a fresh one is requested at once";
  EXPECT_FALSE(Game().NumberOfPlayers.has_value());
}

// No interstitial is loaded here, so the first request is still pending when the player leaves.
// Leaving must neither show an ad nor add a second request.
TEST_F(OfflineMatch, LeavingBeforeTheInterstitialLoadedShowsNoneAndAsksForNoOther) {
  ToMatch("TwoPlayersButton");
  Press("Canvas/OfflineGamePlayScreen/LeaveGameButton");
  Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/YesButton");
  Run(1.0);
  EXPECT_FALSE(Ads().RegularAdShowing());
  EXPECT_EQ(Ads().RegularAdRequests(), 1);
  EXPECT_EQ(ads->interstitials.size(), 1U);
  EXPECT_EQ(match.starts, 0) << "a match left in its first 3 seconds must not start later";
  // Together with the second above, six seconds have passed since leaving, well beyond the
  // three-second delay, so a start that was still scheduled would have shown up in `match.starts`.
  Run(5);
  EXPECT_EQ(match.starts, 0);
}

// No has to cancel the delayed pause as well as close the panel. Both clicks land before the half
// second is over, and the run of one second then passes the moment at which the pause would have
// set the time scale to 0.
TEST_F(OfflineMatch, LeaveThenNoWithinHalfASecondKeepsTheGameRunning) {
  ToMatch();
  Run(3.1);
  harness->Click("Canvas/OfflineGamePlayScreen/LeaveGameButton");
  harness->Click("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/NoButton");
  Run(1.0);
  EXPECT_FLOAT_EQ(engine->TimeScale(), 1.0F);
  EXPECT_FALSE(Active("Canvas/OfflineGamePlayScreen/LeaveGamePanel"));
  EXPECT_TRUE(Showing(GameScreens::OfflineGamePlayScreen));
}

// The winner is taken from the reported name, not from the scores: in the first case Player2 is
// marked with 20 points although Player1 has 55.
TEST_F(OfflineMatch, ResultRowsFollowTheSeatCountAndMarkTheWinner) {
  struct Case {
    const char* seats;
    int shown;
    const char* winner;
    // Zero works as "none" because the seat loop runs from 1 to 4 and so never equals it.
    int markedSeat;  // 0: none
  };
  const Case cases[] = {{"TwoPlayersButton", 2, "Player2", 2},
                        {"ThreePlayersButton", 3, "Player3", 3},
                        {"FourPlayersButton", 4, "Player1", 1},
                        {"FourPlayersButton", 4, "Nobody", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.seats) + " " + c.winner);
    ToMatch(c.seats);
    Run(3.1);
    match.points = {55, 20, 35, 10};
    // Stops the test before the sink is dereferenced if the screen has not registered one.
    ASSERT_NE(match.sink, nullptr);
    match.sink->DisplayResult(c.winner);
    EXPECT_TRUE(Active("Canvas/OfflineGamePlayScreen/ResultPanel"));
    for (int seat = 1; seat <= 4; ++seat) {
      EXPECT_EQ(RowShown(seat), seat <= c.shown) << seat;
      // Marks and scores are checked just for the rows in use; with two seats, rows 3 and 4 need
      // only be hidden.
      if (seat <= c.shown) {
        EXPECT_EQ(WinnerMark(seat), seat == c.markedSeat) << seat;
        const auto* score = engine
                                ->Find("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/Player" +
                                       std::to_string(seat) + "/Score")
                                ->GetComponent<Text>();
        EXPECT_EQ(score->text, std::to_string(match.points[static_cast<std::size_t>(seat - 1)]));
        // The winner's score takes the match's highlight colour, while the other shown rows keep
        // the default-constructed colour.
        EXPECT_EQ(score->color, seat == c.markedSeat ? match.HighlightColor() : Color{}) << seat;
      }
    }
    // This holds even in the third case, where Player1 wins: without a signed-in player the result
    // is not treated as a win.
    EXPECT_EQ(Winning(), "Don't Lose Hope. Try Next Time.") << "signed out sees no win text";
    Press("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/HomeButton");
    EXPECT_TRUE(Showing(GameScreens::MainScreen));
    Run(3.1);
  }
  EXPECT_TRUE(cloud.gamesPlayed.empty()) << "no statistics for an anonymous player";
  EXPECT_TRUE(cloud.wins.empty());
}

TEST_F(OfflineMatch, SignedInPlayerCountsGamesAndWinsLocallyThenInTheCloud) {
  SignIn("ada");
  PreferenceManager::TotalGamesPlayed(7);
  PreferenceManager::Wins(3);
  ToMatch();
  // The game is counted on entering the match, before the three-second start: 7 becomes 8 locally,
  // and the cloud receives that new total rather than an increment.
  EXPECT_EQ(PreferenceManager::TotalGamesPlayed(), 8);
  EXPECT_EQ(cloud.gamesPlayed, std::vector<int>{8});
  Run(3.1);
  match.sink->DisplayResult("Player1");
  EXPECT_EQ(Winning(), "Congradulations! You Win");
  EXPECT_TRUE(Active("Canvas/OfflineGamePlayScreen/ResultPanel/Panel/WinningMedal"));
  EXPECT_EQ(PreferenceManager::Wins(), 4);
  EXPECT_EQ(cloud.wins, std::vector<int>{4});
}

// A retry resends the stored total and must not count again. The two errors and the success use up
// three sends, each carrying 1. With errors from then on, the win is sent up to the bound and
// given up once, while the local win count remains 1.
TEST_F(OfflineMatch, StatisticsAreSentAgainOnErrorsUpToABound) {
  SignIn("ada");
  cloud.results = {CloudResult::Error, CloudResult::Error, CloudResult::Successfull};
  ToMatch();
  harness->Step(5);
  EXPECT_EQ(cloud.gamesPlayed, (std::vector<int>{1, 1, 1}))
      << "resent the stored count until success";
  cloud.alwaysError = true;
  Run(3.1);
  match.sink->DisplayResult("Player1");
  harness->Step(20);
  EXPECT_EQ(cloud.wins.size(),
            static_cast<std::size_t>(OfflineGamePlayScreenHandler::kMaxStatisticsAttempts));
  EXPECT_EQ(Screen().StatisticsSendsGivenUp(), 1);
  EXPECT_EQ(PreferenceManager::Wins(), 1) << "the local count stays";
}

// Adds the entry-fee path: a signed-in player connected to the room server, with 120 coins and a
// fee limit of 100, so the limit rather than the balance is the tighter bound at first.
class MasterMatch : public OfflineMatch {
 protected:
  void ToMasterSelection() {
    Game().connectedToRoomServer = true;
    SignIn("ada");
    wallet.coins = 120;
    wallet.maxFee = 100;
    ToMainMenu();
    Press("Canvas/MainScreen/PlayMasterButton");
    ASSERT_TRUE(Showing(GameScreens::SelectGameTypeScreen));
  }
  // Sets the text directly, without focus or key input; tests about typing click the field and use
  // `harness->Type` instead.
  void TypeFee(const std::string& fee) {
    auto* input = engine->Find(kFee)->GetComponent<TextInput>();
    input->SetText(fee);
  }
  static constexpr const char* kFee =
      "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/EntryFeeAmount";
  static constexpr const char* kFeeError =
      "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/DisplayErrorMessage";
  static constexpr const char* kFour =
      "Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/FourPlayersButton";
};

TEST_F(MasterMatch, TheEntryFeeIsRefusedOutsideOneToTheSmallerOfBalanceAndLimit) {
  ToMasterSelection();
  EXPECT_TRUE(services().masterMode->isMasterModePlaying());
  EXPECT_TRUE(Active("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee"));
  EXPECT_EQ(
      TextAt("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee/EntryFeeLimitText"),
      "Enter Entry Fee b/w 1-100");
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard");
  EXPECT_EQ(wallet.record.playWithBotorPlayer, "Bot");
  // Covers zero, a negative, empty text, letters, trailing letters after digits, one above the
  // limit of 100 (though 120 coins would cover it), and a number too large for a 32-bit int.
  for (const char* fee : {"0", "-5", "", "abc", "12x", "101", "99999999999"}) {
    TypeFee(fee);
    Press(kFour);
    EXPECT_TRUE(Showing(GameScreens::SelectGameTypeScreen)) << "accepted fee '" << fee << "'";
    EXPECT_TRUE(Active(kFeeError)) << fee;
  }
  // The balance changes while the selection screen is already open. Refusing 41 against 40 coins
  // shows that the bound follows the current balance, not the 1-100 range displayed earlier.
  wallet.coins = 40;
  TypeFee("41");
  Press(kFour);
  EXPECT_TRUE(Showing(GameScreens::SelectGameTypeScreen)) << "a fee above the balance";
  EXPECT_EQ(wallet.coins, 40);
  // A refused fee must leave no trace: no balance write, and no stored fee for a later payout to
  // use.
  EXPECT_TRUE(wallet.balanceWrites.empty());
  EXPECT_EQ(PreferenceManager::GetInt(keys::kEntryFeeAmount, 0), 0);
}

TEST_F(MasterMatch, TheFeeComesFirstAndANewOneReplacesTheOld) {
  ToMasterSelection();
  Run(0.6);
  const GameObject* fee =
      engine->Find("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee");
  for (const char* seats : {"TwoPlayersButton", "ThreePlayersButton", "FourPlayersButton"}) {
    const GameObject* b = engine->Find(
        std::string("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/") + seats);
    // Compares the button's top edge with the fee box's bottom edge, each found as the centre plus
    // or minus half the height, with y growing upwards.
    EXPECT_LT(b->transform.localPosition.y + b->transform.size.y / 2,
              fee->transform.localPosition.y - fee->transform.size.y / 2)
        << seats << " lies below the fee";
  }
  // An old fee left in the box is replaced by what is typed, not appended to.
  TypeFee("50");
  ASSERT_TRUE(harness->Click(kFee));
  harness->Type("1");
  EXPECT_EQ(engine->Find(kFee)->GetComponent<TextInput>()->GetText(), "1");
  EXPECT_TRUE(Active(std::string(kFee) + "/FocusFrame")) << "the field shows it has the keys";
  Press(kFour);
  ASSERT_TRUE(Showing(GameScreens::OfflineGamePlayScreen));
  EXPECT_EQ(wallet.record.entryFee, 1);
}

TEST_F(OfflineMatch, WithoutAFeeTheSeatButtonsMoveUp) {
  ToMainMenu();
  Press("Canvas/MainScreen/PlayOfflineButton");
  const GameObject* two =
      engine->Find("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/TwoPlayersButton");
  EXPECT_FALSE(Active("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee"));
  EXPECT_GT(two->transform.localPosition.y, 150.0F) << "no gap where the fee would be";
}

// Both bounds are inclusive: 50 is accepted with 50 coins and a limit of 50, leaving 0. The win
// then pays four seats times 50, so the balance ends at 200.
TEST_F(MasterMatch, AFeeEqualToBalanceAndLimitIsTakenAndAWinPaysSeatsTimesFee) {
  ToMasterSelection();
  wallet.coins = 50;
  wallet.maxFee = 50;
  Run(0.6);
  ASSERT_TRUE(harness->Click(kFee));
  harness->Type("50");
  Press(kFour);
  ASSERT_TRUE(Showing(GameScreens::OfflineGamePlayScreen));
  EXPECT_EQ(wallet.coins, 0);
  EXPECT_EQ(wallet.record.entryFee, 50);
  EXPECT_EQ(PreferenceManager::GetInt(keys::kEntryFeeAmount, 0), 50);
  Run(3.1);
  match.sink->DisplayResult("Player1");
  EXPECT_EQ(Winning(), "Congradulations! You Win 200 Coins.");
  EXPECT_EQ(wallet.coins, 200);
  EXPECT_EQ(wallet.masterWins, 1);
  ASSERT_EQ(wallet.sent.size(), 1U);
  EXPECT_EQ(wallet.sent[0].matchWinOrLose, "Win");
  EXPECT_EQ(wallet.sent[0].coinsAfter, 200);
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Easy") << "the player's difficulty is back";
  // The "?" fallback would be returned for a missing key, so the key must still exist after the
  // difficulty is restored.
  EXPECT_EQ(PreferenceManager::GetString(keys::kCurrectDifficultyMode, "?"), "");
}

// The fee is taken on entry, 120 - 20 = 100, and a loss takes nothing more.
TEST_F(MasterMatch, ALossAndATimeOutKeepTheBalanceAndSayWhy) {
  ToMasterSelection();
  TypeFee("20");
  Press(kFour);
  ASSERT_EQ(wallet.coins, 100);
  Run(3.1);
  // The time-out flag has to be set before the result, since DisplayResult uses it to choose the
  // text and then clears it for the next match.
  match.sink->SetEndDueToTime(true);
  match.sink->DisplayResult("Player3");
  EXPECT_EQ(Winning(), "Sorry! Match end due to time out");
  EXPECT_FALSE(Screen().endDueToTime);
  EXPECT_EQ(wallet.masterLosses, 1);
  ASSERT_EQ(wallet.sent.size(), 1U);
  EXPECT_EQ(wallet.sent[0].matchWinOrLose, "Lose");
  EXPECT_EQ(wallet.sent[0].coinsAfter, 100);
  EXPECT_EQ(wallet.balanceWrites.back(), 100) << "the unchanged balance is written back";
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Hard") << "a loss does not restore";
}

TEST_F(MasterMatch, LeavingAMasterMatchRecordsALeaveAndRestoresTheDifficulty) {
  // Stored before the master selection opens, because opening it switches the difficulty to
  // "Hard"; leaving must bring back this value.
  PreferenceManager::DifficultyMode("Medium");
  ToMasterSelection();
  TypeFee("10");
  Press(kFour);
  Press("Canvas/OfflineGamePlayScreen/LeaveGameButton");
  Press("Canvas/OfflineGamePlayScreen/LeaveGamePanel/Panel/YesButton");
  ASSERT_EQ(wallet.sent.size(), 1U);
  EXPECT_EQ(wallet.sent[0].matchWinOrLose, "Leave");
  // The fee is not refunded on leaving: 120 - 10 = 110.
  EXPECT_EQ(wallet.sent[0].coinsAfter, 110);
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Medium");
}

// Going back and choosing offline play must undo the master selection even though no match was
// entered: the mode flag is cleared and "Hard" gives way to the earlier "Easy".
TEST_F(MasterMatch, TheOfflineChoiceHidesTheFeeAndRestoresAKeptDifficulty) {
  ToMasterSelection();
  Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/BackButton");
  Press("Canvas/MainScreen/PlayOfflineButton");
  EXPECT_FALSE(services().masterMode->isMasterModePlaying());
  EXPECT_FALSE(Active("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/EntryFee"));
  EXPECT_EQ(PreferenceManager::DifficultyMode(), "Easy");
  EXPECT_EQ(PreferenceManager::GetString(keys::kMasterModeMarker, ""), "Offline");
  EXPECT_EQ(PreferenceManager::Mode(), "Light") << "\"Mode\" and \"MODE\" are different keys";
}

}  // namespace
}  // namespace quarzel::test
