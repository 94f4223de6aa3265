/*
 * Exercises how the camera follows and frames the domino table, on two levels. The plain tests
 * feed numbers to the rules for depth, zoom, panning, marker speed and fitting, and compare the
 * results directly. The fixture tests run real matches through a harness, wait for a condition
 * such as the person's turn, let the camera's movement finish and only then read its position. The
 * final test joins both sides by projecting every placed tile onto the canvas and requiring it to
 * lie within the board's area.
 */
#include "platform/engine/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/presentation/camera_gestures.h"
#include "engine/presentation/table_layout.h"
#include "engine/presentation/table_presenter.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "tests/engine_match/match_fixture.h"

namespace quarzel {
namespace {

using testing::MatchFixture;
using Row = TablePresenter::DepthRow;

// Checks the counts on either side of the table limits. An empty optional means that no row exists
// for that count, so the depth has no target. The horizontal table has rows at 3 and 18 but none
// at 2 or 19; the offline vertical one has none at 6, where the online one already does.
TEST(CameraRules, DepthTablesAndTheirEdges) {
  struct Case {
    int count;
    std::optional<float> horizontalTarget;
    std::optional<float> verticalOffline;
    std::optional<float> verticalOnline;
  } cases[] = {
      {2, std::nullopt, std::nullopt, std::nullopt},
      {3, -200, std::nullopt, std::nullopt},
      {6, -750, std::nullopt, -250},
      {7, -950, -250, -400},
      {18, -2600, -1700, -1800},
      {19, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto h = TablePresenter::HorizontalRow(c.count);
    const auto off = TablePresenter::VerticalRow(c.count, TablePresenter::DepthTable::Offline);
    const auto on = TablePresenter::VerticalRow(c.count, TablePresenter::DepthTable::Online);
    // Turns the row into an optional target first, so a missing row compares as nullopt and is
    // never dereferenced.
    EXPECT_EQ(h ? std::optional<float>(h->target) : std::nullopt, c.horizontalTarget) << c.count;
    EXPECT_EQ(off ? std::optional<float>(off->target) : std::nullopt, c.verticalOffline) << c.count;
    EXPECT_EQ(on ? std::optional<float>(on->target) : std::nullopt, c.verticalOnline) << c.count;
  }
  EXPECT_EQ(TablePresenter::HorizontalRow(3)->threshold, -250)
      << "three tiles: threshold -250, target -200";
}

TEST(CameraRules, PinchAndPanClamps) {
  EXPECT_EQ(PinchZoom::ZoomedFieldOfView(80, 200, 400), 60) << "spread: 40 clamped to 60";
  EXPECT_EQ(PinchZoom::ZoomedFieldOfView(80, 400, 200), 100) << "pinch: 160 clamped to 100";
  // The field of view scales by the first distance over the second: 80 * 300 / 320 is 75, which
  // lies inside the limits of 60 and 100 and passes unchanged.
  EXPECT_NEAR(PinchZoom::ZoomedFieldOfView(80, 300, 320), 75, 1e-4);
  Engine engine;
  GameObject& cam = engine.CreateObject("Main Camera");
  cam.transform.localPosition = {700, 900, -300};
  CameraMovement::Pan(cam, -200, -200);  // the finger moves left and down: the camera right and up
  // Equal finger moves give 60 across and 40 up because each axis stops at its own limit. Together
  // with the opposite drag below, the limits are -40 to 760 for x and 140 to 940 for y, while the
  // depth stays put.
  EXPECT_EQ(cam.transform.localPosition, (Vec3{760, 940, -300}));
  CameraMovement::Pan(cam, 2000, 2000);
  EXPECT_EQ(cam.transform.localPosition, (Vec3{-40, 140, -300}));
}

TEST(CameraRules, MarkerSpeedIsClipLengthOverTurnTime) {
  Engine engine;
  auto& animator = engine.CreateObject("timerImage").AddComponent<Animator>();
  // A decoy placed first: taking its length of 3 would give a speed of 0.3, whereas TimerAnim
  // gives 2 / 10 = 0.2.
  animator.AddClip({"Other", 3.0, false, nullptr});
  animator.AddClip({"TimerAnim", 2.0, false, nullptr});
  TablePresenter::GetAndSetAnimatorSpeed(&animator, 10);
  EXPECT_FLOAT_EQ(animator.speed, 0.2F);
  TablePresenter::GetAndSetAnimatorSpeed(nullptr, 10);  // absent: nothing
}

TEST_F(MatchFixture, AutomaticModeStepsTheFieldOfViewBackToSixty) {
  auto camera = manager->Presenter()->Refs().camera.lock();
  manager->Presenter()->dominoAnimationSpeed = 0.5F;
  // The view narrows by one degree per step for as long as it is above 60. From 62.5 three steps
  // lead to 59.5, so it may end slightly below 60 and is not snapped to it. A start at 55 is left
  // alone and not widened.
  struct Case {
    float start;
    int steps;
    float end;
  } cases[] = {{70, 10, 60}, {60, 0, 60}, {55, 0, 55}, {62.5F, 3, 59.5F}};
  for (const Case& c : cases) {
    camera->fieldOfView = c.start;
    // Drops any repeating call left over from setup or the previous case, so that each case starts
    // its own.
    engine.CancelInvoke(*manager);
    manager->SetCamera();
    harness.Run(0.0);
    // Runs until the repeating call has cancelled itself. The cap of 100 rounds keeps a call that
    // never stops from hanging the test.
    for (int i = 0; i < 100 && engine.IsInvoking(*manager, "UpdateFieldOfView"); ++i) {
      harness.Run(0.05);
    }
    EXPECT_NEAR(camera->fieldOfView, c.end, 1e-4) << c.start;
  }
}

TEST_F(MatchFixture, FollowPansTowardTheBoardAndBacksOffAsItGrows) {
  Start("TwoPlayersGame");
  auto cam = manager->Presenter()->Refs().cameraObject.lock();
  float farthest = 0;
  // Also ends when the match is over, because a short game may never put four tiles across.
  ASSERT_TRUE(RunUntil([&] {
    farthest = std::min(farthest, cam->transform.localPosition.z);
    const auto& b = State().board;
    return b.rightDominoes.size() + b.leftDominoes.size() >= 4 || !host.results.empty();
  }));
  harness.Run(3);
  const auto& b = State().board;
  // Tested again because the wait may have ended with the match instead of the fourth tile. Depths
  // are negative, so at most -399 means at least that far back, with 1 unit of slack.
  if (b.rightDominoes.size() + b.leftDominoes.size() >= 4) {
    EXPECT_LE(cam->transform.localPosition.z, -399.0F)
        << "four tiles across: the camera moves back to -400";
  }
  // The manual mode stops the follow: the camera stays where it is.
  manager->OnCameraButtonClick();
  harness.Run(2);
  const Vec3 held = cam->transform.localPosition;
  EXPECT_EQ(held.z, 0) << "manual mode brings the camera to depth 0";
  // The match is given more time, during which an active follow could move the camera back again.
  harness.Run(10);
  EXPECT_EQ(cam->transform.localPosition.z, 0);
}

TEST(CameraRules, FitAxisKeepsASpanInsideItsBand) {
  // A band of canvas 100..500 around a camera looking at 300, one pixel per unit unless
  // said: the camera may sit where the span [low, high] shows whole.
  struct Case {
    const char* what;
    float wanted, low, high, scale, expected;
  };
  // At scale 1 the camera sees 200 to either side. To show 0 to 390 it must sit between 190 and
  // 200, so a wanted 0 becomes 190. Half the scale doubles the reach to 400 and 0 is fine as it
  // is. A span of 600 cannot fit, so the camera goes to its middle, 300.
  const Case cases[] = {
      {"the mean already shows it all", 50, 0, 100, 1, 50},
      {"a long arm to the right pulls the camera right", 0, 0, 390, 1, 190},
      {"one to the left pulls it left", 300, -100, 250, 1, 100},
      {"a span as long as the band has one place", 0, 0, 400, 1, 200},
      {"too long: both ends overhang alike", 0, 0, 600, 1, 300},
      {"farther out the same span has room", 0, 0, 390, 0.5F, 0},
      {"no scale: the wanted place", 7, 0, 5000, 0, 7},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(TablePresenter::FitAxis(c.wanted, c.low, c.high, 100, 500, 300, c.scale),
                    c.expected)
        << c.what;
  }
  const auto steps = TablePresenter::DepthSteps(TablePresenter::DepthTable::Offline);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), -200) << "nearest first";
  EXPECT_EQ(steps.back(), -2600) << "the horizontal table's farthest row";
  // Reading backwards must ascend, so the list itself runs from -200 down to -2600.
  EXPECT_TRUE(std::is_sorted(steps.rbegin(), steps.rend()));
}

// Where a tile's corners land on the canvas, as a box.
table_layout::Area ScreenBox(const Camera& camera, const GameObject& tile) {
  const Vec2 half = tile.transform.size * 0.5F;
  // Starts inside out, with left and bottom huge and right and top hugely negative, so the first
  // corner sets all four sides.
  table_layout::Area box{1e9F, 1e9F, -1e9F, -1e9F};
  for (const Vec2 c : {Vec2{-half.x, -half.y}, Vec2{half.x, -half.y}, Vec2{half.x, half.y},
                       Vec2{-half.x, half.y}}) {
    const auto at = camera.WorldToScreen(tile.LocalToWorld(Vec3{c.x, c.y, 0}));
    // A corner without a screen position gives an enormous box, which fails the area check instead
    // of being passed over silently.
    if (!at)
      return table_layout::Area{-1e9F, -1e9F, 1e9F, 1e9F};
    box = {std::min(box.left, at->x), std::min(box.bottom, at->y), std::max(box.right, at->x),
           std::max(box.top, at->y)};
  }
  return box;
}

// The person always plays the first arm a tile fits (up, then down, right, left), so arms
// grow long on one side. Whenever it is the person's turn and the camera has followed the
// last placement, no placed tile lies under the seat rows or the side hands.
TEST_F(MatchFixture, FollowKeepsEveryPlacedTileInsideTheBoardsArea) {
  Start("FourPlayersGame");
  auto* presenter = manager->Presenter();
  auto camera = presenter->Refs().camera.lock();
  auto cam = presenter->Refs().cameraObject.lock();
  const auto& area = table_layout::kBoardArea;
  int checked = 0;
  std::size_t longestLopsided = 0;  // the most tiles one arm had over its opposite
  // The cap on turns bounds the loop should a match never produce a result.
  for (int turn = 0; turn < 400 && host.results.empty(); ++turn) {
    // Leaves the loop when the wait runs out or the match has ended, so tiles are examined only
    // while it is the person's turn.
    if (!RunUntil([&] { return manager->TileButtonsShown() || !host.results.empty(); }, 600) ||
        !host.results.empty())
      break;
    harness.Run(4 * presenter->dominoAnimationSpeed + 0.5);  // the follow's steps, all done
    // A movement still under way would make the positions below depend on timing, so none may be
    // left.
    ASSERT_FALSE(engine.Tweens().IsTweening(*cam));
    const auto& b = State().board;
    // The counts are unsigned, so the smaller is taken from the larger; a plain difference could
    // wrap round to a huge value.
    const auto lopsided = [](std::size_t a, std::size_t c) { return a > c ? a - c : c - a; };
    longestLopsided =
        std::max({longestLopsided, lopsided(b.rightDominoes.size(), b.leftDominoes.size()),
                  lopsided(b.upDominoes.size(), b.downDominoes.size())});
    // The centre tile belongs to no arm and has to be added by itself.
    std::vector<rules::Domino> placed{b.centerDomino};
    for (const auto* arm : {&b.upDominoes, &b.downDominoes, &b.rightDominoes, &b.leftDominoes})
      placed.insert(placed.end(), arm->begin(), arm->end());
    for (const rules::Domino& d : placed) {
      const GameObject* tile = presenter->TileObject(d);
      ASSERT_NE(tile, nullptr);
      const auto box = ScreenBox(*camera, *tile);
      // Half a unit of slack on each side absorbs rounding in the projection.
      EXPECT_TRUE(box.left >= area.left - 0.5F && box.right <= area.right + 0.5F &&
                  box.bottom >= area.bottom - 0.5F && box.top <= area.top + 0.5F)
          << "tile " << d.id << " at (" << box.left << ", " << box.bottom << ")-(" << box.right
          << ", " << box.top << ") leaves the board's area; camera at ("
          << cam->transform.localPosition.x << ", " << cam->transform.localPosition.y << ", "
          << cam->transform.localPosition.z << ")";
    }
    ++checked;
    // Stops after the first bad turn, as later turns would mostly repeat the same long messages.
    if (::testing::Test::HasFailure())
      return;
    // Plays only after the check, so each round looks at a settled board and then moves the match
    // on.
    PlayPersonTurn();
  }
  // These two guard against an empty success: enough turns must have been examined, and one arm
  // must have outgrown its opposite by at least four tiles.
  EXPECT_GE(checked, 10);
  EXPECT_GE(longestLopsided, 4U) << "the boards played never grew lopsided";
}

}  // namespace
}  // namespace quarzel
