/*
 * Checks the board's rules on small positions built by the fixtures: which tiles fit an arm, where
 * a placed tile lies and how it is turned, what the open ends count, and when play is blocked.
 * Most tests are tables of cases that start from a centre tile, lay tiles on arms in order and
 * compare the result with worked numbers. Previews are checked against real placements, because
 * both must give the same answer while a preview leaves the board as it was. A tile is written
 * with its rightDots first and its leftDots second.
 */
#include "engine/rules/board.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/rules/turn_rules.h"
#include "tests/engine_rules/unit/rules_fixtures.h"

namespace quarzel::rules {
namespace {

using testing::BoardWith;
using testing::D;
using testing::Hand;
using testing::SeededRandom;

// Either half may match, so 2-5 and 5-2 both fit the open 2. Down and left have no tiles yet and
// still show the centre's 6, which is why 6-1 fits both.
TEST(BoardFitTest, AHalfMustShowTheArmsOpenValue) {
  // Open values after 6-6 and 6-2 up, 6-4 right: up 2, down 6, right 4, left 6.
  const Board board = BoardWith(D(6, 6), {{Arm::Up, D(6, 2)}, {Arm::Right, D(6, 4)}});
  struct Case {
    Domino tile;
    bool up, down, right, left;
  };
  const Case cases[] = {
      {D(2, 5), true, false, false, false},  {D(5, 2), true, false, false, false},
      {D(6, 1), false, true, false, true},   {D(4, 2), true, false, true, false},
      {D(4, 4), false, false, true, false},  {D(3, 1), false, false, false, false},
      {D(0, 0), false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile.name);
    EXPECT_EQ(board.Fits(c.tile, Arm::Up), c.up);
    EXPECT_EQ(board.Fits(c.tile, Arm::Down), c.down);
    EXPECT_EQ(board.Fits(c.tile, Arm::Right), c.right);
    EXPECT_EQ(board.Fits(c.tile, Arm::Left), c.left);
    EXPECT_EQ(board.FitsAnyArm(c.tile), c.up || c.down || c.right || c.left);
  }
}

TEST(BoardFitTest, NothingFitsBeforeTheCentreAndTheCentreOpensAllArms) {
  Board board;
  // Tiles with a blank half are used on purpose: they are the ones that would fit if an unset open
  // value were read as 0.
  EXPECT_FALSE(board.Fits(D(0, 0), Arm::Up));
  EXPECT_FALSE(board.Place(D(0, 1), Arm::Up));
  EXPECT_TRUE(board.upDominoes.empty());

  board.PlaceCenter(D(4, 4));
  EXPECT_TRUE(board.HasCenter());
  // The centre joins no arm, so it has no connection axis.
  EXPECT_FALSE(board.centerDomino.connected);
  for (const Arm arm : kAllArms) {
    EXPECT_EQ(board.OpenValue(arm), 4);
  }
}

// One placement and its expected geometry. Positions are tile centres measured from the middle of
// the centre tile, with y growing upwards. Rotation is in degrees, counter-clockwise positive, and
// 0 puts rightDots at the bottom.
struct GeometryCase {
  const char* what;
  Domino centre;
  std::vector<testing::ArmTile> before;
  Arm arm;
  Domino tile;
  BoardPoint position;
  double rotation;
  ConnectionAxis axis;
  int openValue;
};

// A tile is 65 wide and 130 long, and the centre reaches 65 sideways but only 32.5 up and down.
// The first tile up therefore sits at 32.5 + 65 = 97.5 and the first one right at 65 + 65 = 130. A
// double lies across its arm and takes up only 65 of it, so a double right after one mixed tile
// sits at 65 + 130 + 32.5 = 227.5. Which half matches decides the rotation: swapping the halves
// turns the tile by 180 degrees.
TEST(PlacementGeometry, PositionRotationAxisAndOpenValueOnEachArm) {
  using enum ConnectionAxis;
  const GeometryCase cases[] = {
      {"5-3 up, 5 below", D(5, 5), {}, Arm::Up, D(5, 3), {0, 97.5}, 0, Vertical, 3},
      {"3-5 up, 5 matched by leftDots", D(5, 5), {}, Arm::Up, D(3, 5), {0, 97.5}, 180, Vertical, 3},
      {"5-3 down", D(5, 5), {}, Arm::Down, D(5, 3), {0, -97.5}, 180, Vertical, 3},
      {"3-5 down", D(5, 5), {}, Arm::Down, D(3, 5), {0, -97.5}, 0, Vertical, 3},
      {"5-3 right", D(5, 5), {}, Arm::Right, D(5, 3), {130, 0}, -90, Horizontal, 3},
      {"3-5 right", D(5, 5), {}, Arm::Right, D(3, 5), {130, 0}, 90, Horizontal, 3},
      {"5-3 left", D(5, 5), {}, Arm::Left, D(5, 3), {-130, 0}, 90, Horizontal, 3},
      {"3-5 left", D(5, 5), {}, Arm::Left, D(3, 5), {-130, 0}, -90, Horizontal, 3},
      {"double right after one mixed tile",
       D(6, 6),
       {{Arm::Right, D(6, 3)}},
       Arm::Right,
       D(3, 3),
       {65 + 130 + 32.5, 0},
       0,
       Vertical,
       3},
      {"double left after one mixed tile",
       D(4, 4),
       {{Arm::Left, D(4, 0)}},
       Arm::Left,
       D(0, 0),
       {-(65 + 130 + 32.5), 0},
       0,
       Vertical,
       0},
      {"double up after one mixed tile",
       D(6, 6),
       {{Arm::Up, D(6, 2)}},
       Arm::Up,
       D(2, 2),
       {0, 32.5 + 130 + 32.5},
       90,
       Horizontal,
       2},
      {"double down after one mixed tile",
       D(6, 6),
       {{Arm::Down, D(6, 1)}},
       Arm::Down,
       D(1, 1),
       {0, -(32.5 + 130 + 32.5)},
       90,
       Horizontal,
       1},
      {"mixed up after a mixed tile and a crosswise double",
       D(6, 6),
       {{Arm::Up, D(6, 2)}, {Arm::Up, D(2, 2)}},
       Arm::Up,
       D(2, 4),
       {0, 32.5 + 130 + 65 + 65},
       0,
       Vertical,
       4},
      {"mixed right after a mixed tile and a crosswise double",
       D(6, 6),
       {{Arm::Right, D(6, 3)}, {Arm::Right, D(3, 3)}},
       Arm::Right,
       D(1, 3),
       {65 + 130 + 65 + 65, 0},
       90,
       Horizontal,
       1},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.what);
    Board board = BoardWith(c.centre);
    for (const auto& p : c.before) {
      ASSERT_TRUE(board.Place(p.tile, p.arm));
    }
    const int openBefore = board.OpenValue(c.arm);
    // The preview has to be taken before Place, which moves the arm's end and would make it
    // describe the next tile instead.
    const auto preview = board.PreviewPlacement(c.tile, c.arm);
    const auto geometry = board.Place(c.tile, c.arm);
    // Stops here on a refused placement, since the lines below dereference the result.
    ASSERT_TRUE(geometry);
    EXPECT_EQ(preview, geometry);
    EXPECT_DOUBLE_EQ(geometry->position.x, c.position.x);
    EXPECT_DOUBLE_EQ(geometry->position.y, c.position.y);
    EXPECT_DOUBLE_EQ(geometry->rotation, c.rotation);
    EXPECT_EQ(geometry->axis, c.axis);
    EXPECT_EQ(geometry->openValue, c.openValue);
    EXPECT_EQ(board.OpenValue(c.arm), c.openValue);
    EXPECT_EQ(board.ArmDominoes(c.arm).back().connected, c.axis);
    EXPECT_EQ(board.ArmDominoes(c.arm).back().id, c.tile.id);
    // Both halves of a double are equal, so laying one leaves the arm's open value unchanged.
    if (c.tile.IsDouble()) {
      EXPECT_EQ(board.OpenValue(c.arm), openBefore);
    }
  }
}

// The up arm shows 2 and 5-3 has no 2. Placing, previewing and counting must all return an empty
// result, and both the arm's tiles and its open value must stay as they were.
TEST(PlacementGeometry, ANonFittingTileChangesNothing) {
  Board board = BoardWith(D(6, 6), {{Arm::Up, D(6, 2)}});
  const Board before = board;
  EXPECT_FALSE(board.Place(D(5, 3), Arm::Up));
  EXPECT_FALSE(board.PreviewPlacement(D(5, 3), Arm::Up));
  EXPECT_EQ(board.upDominoes.size(), before.upDominoes.size());
  EXPECT_EQ(board.numberOnUp, before.numberOnUp);
  EXPECT_FALSE(board.CountIfPlaced(D(5, 3), Arm::Up));
}

// Each target starts 120 from the middle sideways or 90 up and down, then moves out by the advance
// of each tile on its arm. Up holds a mixed tile and a crosswise double, giving 90 + 130 + 65 =
// 285; the untouched right arm stays at 120.
TEST(PlacementGeometry, TargetButtonsSitBeyondEachArmsEnd) {
  const Board board = BoardWith(D(6, 6), {{Arm::Left, D(6, 3)},
                                          {Arm::Left, D(3, 1)},
                                          {Arm::Up, D(6, 2)},
                                          {Arm::Up, D(2, 2)},
                                          {Arm::Down, D(6, 0)}});
  struct Case {
    Arm arm;
    BoardPoint target;
  };
  for (const Case& c : {Case{Arm::Left, {-120 - 260, 0}}, Case{Arm::Up, {0, 90 + 130 + 65}},
                        Case{Arm::Down, {0, -90 - 130}}, Case{Arm::Right, {120, 0}}}) {
    EXPECT_EQ(board.TargetPosition(c.arm), c.target) << ToName(c.arm);
  }
}

// A tile advances its arm by its length when it lies along the arm and by its width when it lies
// across. The same axis means opposite things on the two pairs of arms: Horizontal is crosswise on
// up and down, Vertical on left and right.
TEST(PlacementGeometry, AdvancesAndCrosswiseTiles) {
  EXPECT_EQ(ArmAdvance(Arm::Up, ConnectionAxis::Horizontal), DominoWidth);
  EXPECT_EQ(ArmAdvance(Arm::Down, ConnectionAxis::Vertical), DominoHeight);
  EXPECT_EQ(ArmAdvance(Arm::Right, ConnectionAxis::Horizontal), DominoHeight);
  EXPECT_EQ(ArmAdvance(Arm::Left, ConnectionAxis::Vertical), DominoWidth);
  EXPECT_TRUE(IsCrosswise(Arm::Up, ConnectionAxis::Horizontal));
  EXPECT_TRUE(IsCrosswise(Arm::Left, ConnectionAxis::Vertical));
  EXPECT_FALSE(IsCrosswise(Arm::Right, ConnectionAxis::Horizontal));
  EXPECT_FALSE(IsCrosswise(Arm::Down, ConnectionAxis::Vertical));
}

// `placements` are laid in order, and `count` is the sum expected after the last one.
struct CountCase {
  const char* what;
  Domino centre;
  std::vector<testing::ArmTile> placements;
  int count;
};

// An arm with tiles adds its open value, or twice that value when it ends in a double; an arm
// without tiles adds nothing. While exactly one arm has tiles, both halves of the centre are added
// as well: 6-6 with 6-4 up gives 12 + 4 = 16. A second arm removes that term, so 6-4 right and 6-1
// left give 4 + 1 = 5.
TEST(OpenEndCount, CrosswiseDoublesAndTheCentreTerm) {
  const CountCase cases[] = {
      {"6-4 up first: centre 12 + 4", D(6, 6), {{Arm::Up, D(6, 4)}}, 16},
      {"5-0 right first: centre 10 + 0", D(5, 5), {{Arm::Right, D(5, 0)}}, 10},
      {"two arms: the centre no longer counts",
       D(6, 6),
       {{Arm::Right, D(6, 4)}, {Arm::Left, D(6, 1)}},
       5},
      {"crosswise 4-4 ending up, right ending in 2",
       D(6, 6),
       {{Arm::Right, D(6, 2)}, {Arm::Up, D(6, 4)}, {Arm::Up, D(4, 4)}},
       8 + 2},
      {"crosswise double alone on its arm keeps the centre term",
       D(6, 6),
       {{Arm::Right, D(6, 3)}, {Arm::Right, D(3, 3)}},
       12 + 6},
      {"two arms ending in 0",
       D(3, 3),
       {{Arm::Up, D(3, 0)}, {Arm::Right, D(3, 5)}, {Arm::Right, D(5, 0)}},
       0},
      {"four arms",
       D(2, 2),
       {{Arm::Up, D(2, 6)}, {Arm::Down, D(2, 1)}, {Arm::Right, D(2, 3)}, {Arm::Left, D(2, 0)}},
       6 + 1 + 3 + 0},
      {"no arm tiles", D(5, 5), {}, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    Board board = BoardWith(c.centre);
    for (const auto& p : c.placements) {
      ASSERT_TRUE(board.Place(p.tile, p.arm));
    }
    EXPECT_EQ(board.CountOpenEnds(), c.count);
  }
}

TEST(OpenEndCount, CountIfPlacedMatchesTheCountAfterPlacing) {
  // Random legal positions: the preview count must equal the count of the real placement.
  SeededRandom random(99);
  for (int game = 0; game < 200; ++game) {
    const DominoSet tiles = MakeDominoSet();
    const int centre = 1 + random(0, 5);
    Board board = BoardWith(D(centre, centre));
    for (int step = 0; step < 20; ++step) {
      // Each draw is from all 28 tiles, including those already laid, so a board can hold a tile
      // twice. That does no harm here, as the count depends on the open ends.
      Domino tile = tiles[static_cast<std::size_t>(random(0, 27))];
      // Half of the draws swap the halves, so both orientations are tried.
      if (random(0, 1) == 1) {
        std::swap(tile.rightDots, tile.leftDots);
      }
      for (const Arm arm : kAllArms) {
        const auto preview = board.CountIfPlaced(tile, arm);
        // The trial placement goes on a copy, so all four arms are tested from the same position.
        Board after = board;
        const bool placed = after.Place(tile, arm).has_value();
        ASSERT_EQ(preview.has_value(), placed);
        if (placed) {
          ASSERT_EQ(*preview, after.CountOpenEnds()) << tile.name << " " << ToName(arm);
        }
      }
      const Arm arm = kAllArms[static_cast<std::size_t>(random(0, 3))];
      // The result is ignored: a tile that does not fit leaves the board alone, and the next step
      // tries another.
      board.Place(tile, arm);
    }
  }
}

// Play is blocked when no hand holds a tile for any arm, and empty hands count as blocked too. One
// fitting tile in any seat is enough to go on, on either half: 4-0 fits right, and 3-2 fits up by
// its leftDots.
TEST(BlockedBoard, NoTileOfAnyHandFitsAnyOpenValue) {
  // Open values: up 2, down 6, right 4, left 6.
  const Board board = BoardWith(D(6, 6), {{Arm::Up, D(6, 2)}, {Arm::Right, D(6, 4)}});
  struct Case {
    const char* what;
    std::array<DominoList, 4> hands;
    bool blocked;
  };
  const Case cases[] = {
      {"nothing fits", {Hand({{3, 1}, {5, 0}}), Hand({{1, 1}}), {}, {}}, true},
      {"empty hands", {}, true},
      {"seat 4 holds a 4", {Hand({{3, 1}}), Hand({{1, 0}}), Hand({{5, 5}}), Hand({{4, 0}})}, false},
      {"seat 1 holds a 2 on its leftDots", {Hand({{3, 2}}), {}, {}, {}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBlocked(board, c.hands), c.blocked) << c.what;
  }
}

TEST(BoardReset, ClearGivesAnEmptyBoard) {
  Board board = BoardWith(D(6, 6), {{Arm::Up, D(6, 2)}});
  board.Clear();
  EXPECT_FALSE(board.HasCenter());
  EXPECT_TRUE(board.AllArmsEmpty());
  EXPECT_EQ(board.numberOnUp + board.numberOnDown + board.numberOnRight + board.numberOnLeft, 0);
}

}  // namespace
}  // namespace quarzel::rules
