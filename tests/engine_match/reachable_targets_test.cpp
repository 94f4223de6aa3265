#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/presentation/player_icon.h"
#include "engine/presentation/table_layout.h"
#include "platform/engine/button.h"
#include "platform/engine/camera.h"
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

// Arms' ends that come close, or targets kept at one edge of the board's area, must not
// put one target over another: the covered one could never be pressed.
TEST_F(MatchFixture, ShownTargetsNeverLieOverEachOther) {
  const auto& refs = manager->Presenter()->Refs();
  auto camera = refs.camera.lock();
  ASSERT_TRUE(camera);
  const auto& area = table_layout::kBoardArea;
  const Vec3 middle =
      camera->ScreenToWorld({(area.left + area.right) / 2, (area.bottom + area.top) / 2});
  const Vec3 farRight = camera->ScreenToWorld({area.right + 300, (area.bottom + area.top) / 2});
  const Vec3 nearCorner = camera->ScreenToWorld({area.left + 10, area.bottom + 10});
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, Vec3>> markers;  // arm index, marker place
  };
  const Case cases[] = {
      {"up and right ends on one spot", {{0, middle}, {2, middle}}},
      {"down and left ends on one spot", {{1, middle}, {3, middle}}},
      {"right and up kept at the right edge", {{0, farRight}, {2, farRight}}},
      {"every end in a corner",
       {{0, nearCorner}, {1, nearCorner}, {2, nearCorner}, {3, nearCorner}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < 4; ++i)
      refs.targets[i].object.lock()->SetActive(false);
    for (const auto& [arm, at] : c.markers) {
      refs.markers[arm].lock()->transform.localPosition = at;
      refs.targets[arm].object.lock()->SetActive(true);
    }
    harness.Step();
    for (const auto& [arm, at] : c.markers) {
      auto target = refs.targets[arm].object.lock();
      const auto centre = ScreenCentreOf(engine, *target);
      ASSERT_TRUE(centre.has_value());
      EXPECT_TRUE(centre->x > area.left && centre->x < area.right && centre->y > area.bottom &&
                  centre->y < area.top)
          << target->Path() << " at (" << centre->x << ", " << centre->y << ")";
      const Selectable* control = engine.ControlAt(*centre);
      ASSERT_NE(control, nullptr) << target->Path();
      EXPECT_EQ(&control->Object(), target.get())
          << target->Path() << " lies under " << control->Object().Path();
    }
  }
}

}  // namespace
}  // namespace quarzel
