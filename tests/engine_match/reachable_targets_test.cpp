#include <gtest/gtest.h>

#include <string>

#include "engine/presentation/player_icon.h"
#include "engine/presentation/table_layout.h"
#include "platform/engine/button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/selectable.h"
#include "platform/engine/text.h"
#include "tests/engine_match/match_fixture.h"

namespace quarzel {
namespace {

using rules::Player;
using testing::MatchFixture;

// A master match "froze" on the person's turn after two automatic draws: the second draw
// stops the countdown for the rest of the turn, and the fitting tile's target lay under
// the hud (the seat panels, the stock, the hand), so nothing could be pressed and no time
// limit moved the match on. Every legal move must be visible and pressable as the table
// stands, without dragging it.
struct ReachableTargets : MatchFixture {
  int drawsThisTurn = 0;
  int drawTurns = 0;  // person's turns played after two draws or more
  int checkedMoves = 0;
  int untimedTurns = 0;

  // Picks each fitting tile through its button and presses the target of its first
  // fitting arm where it is drawn; fails when something covers it.
  void PlayThroughTheScreen() {
    if (drawsThisTurn >= 2 && !manager->Countdown().isTimerRunning) {
      // The ring says the turn has no time limit any more.
      harness.Step();
      auto icon = manager->Presenter()->Refs().seats[0].icon.lock();
      GameObject* badge = icon->Object().Find("Seconds");
      ASSERT_TRUE(badge != nullptr && badge->ActiveInHierarchy());
      EXPECT_EQ(badge->Child(0)->GetComponent<Text>()->text, "no limit");
      ++untimedTurns;
    }
    const auto& hand = State().Hand(Player::Player1);
    for (std::size_t k = 0; k < hand.size(); ++k) {
      for (rules::Arm arm : rules::kAllArms) {
        if (!State().board.Fits(hand[k], arm))
          continue;
        manager->OnDominoButtonClick(static_cast<int>(k) + 1);
        harness.Step();
        const auto& view = manager->Presenter()->Refs().targets[static_cast<std::size_t>(arm)];
        auto target = view.object.lock();
        ASSERT_TRUE(target && target->ActiveInHierarchy());
        const auto at = ScreenCentreOf(engine, *target);
        ASSERT_TRUE(at.has_value()) << "target off screen";
        const auto& area = table_layout::kBoardArea;
        EXPECT_TRUE(at->x > area.left && at->x < area.right && at->y > area.bottom &&
                    at->y < area.top)
            << "target at (" << at->x << ", " << at->y << ") outside the board's area";
        const Selectable* control = engine.ControlAt(*at);
        ASSERT_NE(control, nullptr) << "nothing pressable at the target";
        ASSERT_EQ(&control->Object(), target.get())
            << "the target lies under " << control->Object().Path();
        ++checkedMoves;
        if (drawsThisTurn >= 2)
          ++drawTurns;
        ASSERT_TRUE(harness.Click(target->Path()));
        return;
      }
    }
    FAIL() << "buttons shown with no fitting tile";
  }
};

TEST_F(ReachableTargets, EveryLegalMoveOfMasterMatchesIsOnScreenAndPressableAfterDraws) {
  host.master = true;
  host.difficulty = "Hard";
  host.timeOut = 600;
  for (std::uint64_t seed = 1; seed <= 6 && drawTurns < 3; ++seed) {
    engine.Random().Seed(seed);
    host.results.clear();
    Start("FourPlayersGame");
    std::size_t handBefore = 0;
    double t = 0;
    while (host.results.empty() && t < 2400) {
      const std::size_t hand = State().Hand(Player::Player1).size();
      if (State().turn != Player::Player1)
        drawsThisTurn = 0;
      else if (hand > handBefore && State().phase == rules::MatchPhase::Playing)
        drawsThisTurn += static_cast<int>(hand - handBefore);
      handBefore = hand;
      if (manager->TileButtonsShown()) {
        PlayThroughTheScreen();
        if (HasFatalFailure())
          return;
        drawsThisTurn = 0;
      }
      harness.Run(0.25);
      t += 0.25;
    }
    ASSERT_FALSE(host.results.empty()) << "seed " << seed << " did not finish";
    manager->ResetGame();
    harness.Step();
  }
  EXPECT_GT(checkedMoves, 20);
  EXPECT_GE(drawTurns, 1) << "no turn came after two draws";
  EXPECT_GE(untimedTurns, 1);
}

}  // namespace
}  // namespace quarzel
