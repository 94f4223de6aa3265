/*
 * Drives the master-mode turn countdown in fixed frames against real match states and checks when
 * it reports an expiry. Round builds one playable position, a test arms the countdown for the
 * person or for a computer's found move, and RunOut steps it until something happens. The
 * countdown only reports what expired; the test itself then calls the match to apply it. Arming
 * belongs to one turn, so the match has to reach the right state before an Arm call, and a
 * countdown that merely runs must stay silent.
 */
#include "engine/rules/master_countdown.h"

#include <gtest/gtest.h>

#include "engine/rules/dominoes_match.h"
#include "tests/engine_rules/unit/rules_fixtures.h"

namespace quarzel::rules {
namespace {

using testing::BoardWith;
using testing::D;
using testing::Hand;

constexpr float kTurnTime = 10;

// The open values are 6 (up, down, left) and 4 (right). Seats 1 and 4 can play their 6-1 and seat
// 2 its 4-1, while seat 3 holds nothing that fits. Seats 2 and 3 tie on 20 points so that a
// time-out has to break the tie.
DominoesMatch Round(Player turn) {
  MatchState state;
  state.numberOfPlayers = 4;
  state.board = BoardWith(D(6, 6), {{Arm::Right, D(6, 4)}});
  state.hands = {Hand({{6, 1}, {3, 0}}), Hand({{4, 1}, {2, 0}}), Hand({{2, 1}, {5, 0}}),
                 Hand({{6, 1}, {1, 0}})};
  state.DominoesDeck = Hand({{0, 0}});
  state.turn = turn;
  state.points = {0, 20, 20, 0};
  state.phase = MatchPhase::Playing;
  return DominoesMatch(state);
}

// Steps until the countdown stops running, at most `seconds` of game time in 0.25 s frames.
CountdownExpiry RunOut(MasterCountdown& countdown, const DominoesMatch& match, float seconds,
                       bool master = true) {
  // 0.25 is exact in binary floating point, so the frame count carries no rounding: 9.5 seconds is
  // exactly 38 steps.
  for (float t = 0; t < seconds; t += 0.25f) {
    const CountdownExpiry expiry = countdown.Step(0.25f, master, kTurnTime, match);
    if (expiry != CountdownExpiry::None || !countdown.isTimerRunning) {
      return expiry;
    }
  }
  return CountdownExpiry::None;
}

TEST(MasterCountdown, ThePersonsTimeRunningOutEndsTheMatch) {
  DominoesMatch match = Round(Player::Player1);
  // The 6-1 fits, so the person is asked to choose a tile; the countdown is armed only after this
  // check has run.
  ASSERT_EQ(match.CheckIfPlayer1NeedsDominoe().step, TurnStep::ChooseTile);
  MasterCountdown countdown;
  countdown.ArmForPerson(kTurnTime, match);
  // 38 frames leave 0.5 s on the timer, so the second run expires well inside its 1 s.
  EXPECT_EQ(RunOut(countdown, match, 9.5f), CountdownExpiry::None);
  EXPECT_TRUE(countdown.isTimerRunning);
  EXPECT_EQ(RunOut(countdown, match, 1), CountdownExpiry::PersonTimedOut);
  EXPECT_EQ(countdown.timer, 0);
  EXPECT_FALSE(countdown.isTimerRunning);
  EXPECT_EQ(match.PersonTimedOut(), Player::Player2);  // 20 and 20: the lower seat
}

TEST(MasterCountdown, AComputersFoundMoveIsMadeAfterTwoSecondsOnce) {
  DominoesMatch match = Round(Player::Player4);
  ASSERT_TRUE(match.PlayerTurn().Found());
  MasterCountdown countdown;
  countdown.Stop();
  countdown.ArmForComputerMove(match);
  EXPECT_EQ(countdown.timer, 2);
  // Seven frames leave 0.25 s of the 2 s delay, so the move is reported in the following run.
  EXPECT_EQ(RunOut(countdown, match, 1.75f), CountdownExpiry::None);
  EXPECT_EQ(RunOut(countdown, match, 1), CountdownExpiry::MakeFoundMove);
  EXPECT_EQ(countdown.timer, kTurnTime);
  // The hand arrangement completes during the same turn and sets it running again: it counts
  // down but makes no second move.
  countdown.isTimerRunning = true;
  // 20 s is twice the refilled turn time, so the timer has time to run out once more.
  EXPECT_EQ(RunOut(countdown, match, 20), CountdownExpiry::None);
}

TEST(MasterCountdown, OutsideMasterModeOrPausedNothingHappens) {
  DominoesMatch match = Round(Player::Player1);
  match.CheckIfPlayer1NeedsDominoe();
  MasterCountdown countdown;
  countdown.ArmForPerson(kTurnTime, match);
  EXPECT_EQ(RunOut(countdown, match, 30, /*master=*/false), CountdownExpiry::None);
  EXPECT_EQ(countdown.timer, kTurnTime);
  // A paused game is a frame with zero elapsed time: however many pass, the timer keeps its value
  // and stays running.
  for (int frame = 0; frame < 1000; ++frame) {
    EXPECT_EQ(countdown.Step(0, true, kTurnTime, match), CountdownExpiry::None);
  }
  EXPECT_EQ(countdown.timer, kTurnTime);
  EXPECT_TRUE(countdown.isTimerRunning);
}

// A countdown left running by anything but its own arming in the current turn never acts.
TEST(MasterCountdown, OnlyACountdownArmedInTheCurrentTurnActs) {
  struct Case {
    const char* what;
    Player turn;
    // Brings a fresh match and countdown into the state under test; the loop below then steps the
    // countdown.
    std::function<void(DominoesMatch&, MasterCountdown&)> between;
  };
  const auto armPerson = [](DominoesMatch& m, MasterCountdown& c) {
    m.CheckIfPlayer1NeedsDominoe();
    c.ArmForPerson(kTurnTime, m);
  };
  const Case cases[] = {
      {"set running by the hand arrangement during a computer's ordinary turn", Player::Player2,
       [](DominoesMatch& m, MasterCountdown& c) {
         c.Stop();
         c.isPlayer = false;
         m.CPUDecisionOnTurn();
         c.isTimerRunning = true;
       }},
      {"the person placed a tile and the turn is not yet handed over", Player::Player1,
       [&](DominoesMatch& m, MasterCountdown& c) {
         armPerson(m, c);
         // Button numbers start at 1: this has to be the 6-1, because the 3-0 matches neither open
         // value.
         m.OnDominoButtonClick(1);
         // ASSERT returns from this lambda only; the loop still steps the countdown afterwards.
         ASSERT_TRUE(m.ConnectDominoRequest("LEFT").placed);
         c.SetTimer(kTurnTime);
       }},
      {"armed for the person, then the turn moved on", Player::Player1,
       [&](DominoesMatch& m, MasterCountdown& c) {
         armPerson(m, c);
         m.OnDominoButtonClick(1);
         m.ConnectDominoRequest("LEFT");
         m.GiveTurn();
         c.isTimerRunning = true;
       }},
      {"the round ended", Player::Player1,
       [&](DominoesMatch& m, MasterCountdown& c) {
         armPerson(m, c);
         MatchState s = m.State();
         s.phase = MatchPhase::RoundOver;
         m.LoadState(s);
         m.RoundReset();
       }},
      {"the match was decided by the found move", Player::Player4,
       [](DominoesMatch& m, MasterCountdown& c) {
         MatchState s = m.State();
         s.points[3] = 45;  // 6-1 on the left counts 1 + 4 = 5
         m.LoadState(s);
         m.PlayerTurn();
         c.ArmForComputerMove(m);
         ASSERT_EQ(RunOut(c, m, 3), CountdownExpiry::MakeFoundMove);
         ASSERT_EQ(m.CPUDecisionOnTurnMaster().placement.end, PlacementEnd::MatchWon);
         c.isTimerRunning = true;
       }},
      {"the match was reset", Player::Player1,
       [&](DominoesMatch& m, MasterCountdown& c) {
         armPerson(m, c);
         m.ResetGame();
       }},
      {"stopped by the person's draw", Player::Player1,
       [&](DominoesMatch& m, MasterCountdown& c) {
         armPerson(m, c);
         // Stop has to drop the arming as well as the running flag, since setting the flag again
         // must not revive the old expiry.
         c.Stop();
         c.isTimerRunning = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DominoesMatch match = Round(c.turn);
    MasterCountdown countdown;
    c.between(match, countdown);
    const std::string winnerBefore =
        match.State().winner ? std::string(ToName(*match.State().winner)) : "none";
    // 200 s is twenty turn times. None is the answer both for a countdown that has stopped and for
    // one that runs without being armed.
    EXPECT_EQ(RunOut(countdown, match, 200), CountdownExpiry::None);
    const std::string winnerAfter =
        match.State().winner ? std::string(ToName(*match.State().winner)) : "none";
    EXPECT_EQ(winnerAfter, winnerBefore);
  }
}

TEST(MasterCountdown, StartsAsTheManagerExpects) {
  MasterCountdown countdown;
  EXPECT_EQ(countdown.timer, 10);
  EXPECT_TRUE(countdown.isTimerRunning);
  countdown.OnManagerActivated();
  EXPECT_EQ(countdown.timer, 100000);
  // Running from creation but armed by no turn: it never acts.
  DominoesMatch match = Round(Player::Player1);
  // With 1 s left the timer would run out after four frames, well within the 5 s stepped below.
  countdown.timer = 1;
  EXPECT_EQ(RunOut(countdown, match, 5), CountdownExpiry::None);
}

}  // namespace
}  // namespace quarzel::rules
