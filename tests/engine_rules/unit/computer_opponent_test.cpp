/*
 * Checks how a computer seat picks its move. Ordinary play goes through the seat's own arm order
 * and takes the first tile that fits; the scoring search counts every fitting placement, keeps the
 * highest multiple of five and names its tile, and a later step turns that finding into a move for
 * the hand as it then stands. Master mode joins the two, using the scoring move when there is one
 * and ordinary play otherwise. Most tests share one board whose four arms show different values,
 * so the chosen arm reveals which order was followed.
 */
#include "engine/rules/computer_opponent.h"

#include <gtest/gtest.h>

#include "tests/engine_rules/unit/rules_fixtures.h"

namespace quarzel::rules {
namespace {

using testing::BoardWith;
using testing::D;
using testing::Hand;

// Open values up 1, right 2, down 4, left 6 on a 6-6 centre.
Board MixedOpenBoard() {
  return BoardWith(D(6, 6), {{Arm::Up, D(6, 1)}, {Arm::Right, D(6, 2)}, {Arm::Down, D(6, 4)}});
}

TEST(ComputerArmOrder, EachSeatHasItsOwn) {
  using enum Arm;
  EXPECT_EQ(CPUArmOrder(Player::Player2), (std::array<Arm, 4>{Down, Left, Up, Right}));
  EXPECT_EQ(CPUArmOrder(Player::Player3), (std::array<Arm, 4>{Up, Right, Down, Left}));
  EXPECT_EQ(CPUArmOrder(Player::Player4), (std::array<Arm, 4>{Left, Down, Right, Up}));
  // The person's seat has no computer order, so the result is empty.
  EXPECT_FALSE(CPUArmOrder(Player::Player1));
}

// The arm comes before the hand position. Seat 3 starts with up, which shows 1: 6-2 has no 1, so
// 4-1 at position 1 is played although 6-2 would fit another arm. Seat 4 passes over left 6 and
// down 4 before 3-2 fits right.
TEST(OrdinaryPlay, FirstArmOfTheSeatsOrderThenFirstFittingTile) {
  const Board board = MixedOpenBoard();
  ASSERT_EQ(board.numberOnUp, 1);
  ASSERT_EQ(board.numberOnRight, 2);
  ASSERT_EQ(board.numberOnDown, 4);
  ASSERT_EQ(board.numberOnLeft, 6);
  struct Case {
    const char* what;
    Player seat;
    DominoList hand;
    std::optional<Arm> arm;
    // Compared only when a move is expected; in the cases without one the 0 is a filler.
    int handIndex;
  };
  const Case cases[] = {
      {"seat 3 plays 4-1 up although 6-2 comes first", Player::Player3, Hand({{6, 2}, {4, 1}}),
       Arm::Up, 1},
      {"seat 2 tries down first", Player::Player2, Hand({{6, 2}, {4, 1}}), Arm::Down, 1},
      {"seat 4 tries left first", Player::Player4, Hand({{6, 2}, {4, 1}}), Arm::Left, 0},
      {"seat 2 falls through to up", Player::Player2, Hand({{3, 0}, {5, 1}}), Arm::Up, 1},
      {"seat 4 falls through to right", Player::Player4, Hand({{3, 2}, {5, 3}}), Arm::Right, 0},
      {"nothing fits", Player::Player3, Hand({{3, 0}, {5, 5}}), std::nullopt, 0},
      {"empty hand", Player::Player3, {}, std::nullopt, 0},
      {"the person is not a computer seat", Player::Player1, Hand({{6, 2}}), std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto move = ChooseOrdinaryMove(c.hand, board, c.seat);
    // Both sides must agree on whether there is a move before either one is dereferenced.
    ASSERT_EQ(move.has_value(), c.arm.has_value());
    if (move) {
      EXPECT_EQ(move->arm, *c.arm);
      EXPECT_EQ(move->handIndex, c.handIndex);
      EXPECT_EQ(move->dominoId, c.hand[static_cast<std::size_t>(c.handIndex)].id);
    }
  }
}

TEST(OrdinaryPlay, FirstFittingMoveFollowsAnyGivenArmOrder) {
  // The online automatic move of the first seat: right, up, left, down.
  const Board board = MixedOpenBoard();
  const DominoList hand = Hand({{6, 1}, {4, 2}});
  const auto move = FirstFittingMove(hand, board, {Arm::Right, Arm::Up, Arm::Left, Arm::Down});
  ASSERT_TRUE(move);
  // 6-1 comes first in the hand but has no 2, and right is the first arm asked for, so 4-2 is
  // taken. In the second order down shows 4, which leads to the same tile on another arm.
  EXPECT_EQ(move->arm, Arm::Right);
  EXPECT_EQ(move->dominoId, D(4, 2).id);
  const auto other = FirstFittingMove(hand, board, {Arm::Down, Arm::Left, Arm::Up, Arm::Right});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->arm, Arm::Down);
  EXPECT_EQ(other->dominoId, D(4, 2).id);
}

// A map goes from hand position to count. Position 1 is missing because 1-0 does not fit, and 16
// is kept although it is no multiple of five: the filter for scoring counts comes later, in
// FindScoringMove.
TEST(ScoringSearch, MapsHoldEveryFittingPlacementInHandOrder) {
  // Centre 6-6 alone: 6-4 counts 16 on each arm, 6-3 counts 15, 1-0 fits nowhere.
  const Board board = BoardWith(D(6, 6));
  const DominoList hand = Hand({{6, 4}, {1, 0}, {6, 3}});
  const PointMaps maps = DisplayPointsCalculation(hand, board);
  for (const Arm arm : kAllArms) {
    EXPECT_EQ(maps.ForArm(arm), (PointsMap{{0, 16}, {2, 15}})) << ToName(arm);
  }
}

TEST(ScoringSearch, OrderUpLeftRightDownAndTheFirstOfEqualCountsStays) {
  struct Case {
    const char* what;
    // The initialiser lists the maps as up, down, right, left, which is not the order in which
    // they are searched: up, left, right, down.
    PointMaps maps;
    int maxPoints;
    int maxIndex;
    const char* arm;
  };
  // Only a strictly higher count replaces the best so far, so the earlier of two equal counts
  // stays. The best starts at INT_MIN and not at 0, which lets a count of 0 be found as a multiple
  // of five; if nothing qualifies, INT_MIN, -1 and an empty arm name remain.
  const Case cases[] = {
      {"10 left and 10 up: up is gone through first", {{{0, 10}}, {}, {}, {{1, 10}}}, 10, 0, "Up"},
      {"left before right on equal counts", {{}, {}, {{2, 15}}, {{1, 15}}}, 15, 1, "Left"},
      {"right before down on equal counts", {{}, {{0, 5}}, {{1, 5}}, {}}, 5, 1, "Right"},
      {"a higher count later wins", {{{0, 5}}, {{2, 20}}, {}, {}}, 20, 2, "Down"},
      {"within a map the first of equal counts stays",
       {{{1, 10}, {2, 10}}, {}, {}, {}},
       10,
       1,
       "Up"},
      {"0 is a multiple of five", {{}, {{0, 0}}, {}, {}}, 0, 0, "Down"},
      {"non-multiples are skipped", {{{0, 16}, {1, 13}}, {}, {}, {{2, 12}}}, INT_MIN, -1, ""},
  };
  // The counts above are invented and no board is involved; the hand only supplies the tile id for
  // the chosen position.
  const DominoList hand = Hand({{6, 4}, {5, 0}, {3, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScoringMove move = FindScoringMove(c.maps, hand);
    EXPECT_EQ(move.maxPoints, c.maxPoints);
    EXPECT_EQ(move.maxIndex, c.maxIndex);
    EXPECT_EQ(move.maxDictionaryName, c.arm);
    EXPECT_EQ(move.Found(), c.maxIndex >= 0);
    if (move.Found()) {
      EXPECT_EQ(move.dominoId, hand[static_cast<std::size_t>(c.maxIndex)].id);
    }
  }
}

// Of the four counts only 10 and 5 are multiples of five, so 6-3 on the left wins, and the 8 from
// the crosswise 1-1 is passed over.
TEST(ScoringSearch, FindsTheBestScoringPlacementOnARealBoard) {
  // Open values up 1, right 2, down 4 and the empty left arm on 6. 6-3 left: 1 + 2 + 4 + 3 =
  // 10; 4-3 down: 1 + 2 + 3 = 6; 2-0 right: 1 + 0 + 4 = 5; 1-1 up (crosswise): 2 + 2 + 4 = 8.
  const Board board = MixedOpenBoard();
  const DominoList hand = Hand({{6, 3}, {4, 3}, {2, 0}, {1, 1}});
  const ScoringMove move = PlayerTurn(hand, board);
  EXPECT_EQ(move.maxPoints, 10);
  EXPECT_EQ(move.maxDictionaryName, "Left");
  EXPECT_EQ(move.dominoId, D(6, 3).id);
}

TEST(ScoringSearch, TheFoundMoveIsMadeWithTheSameTileAfterTheHandIsResorted) {
  const Board board = MixedOpenBoard();
  // Drawn order: 2-0 at the end; the search finds 6-3 on the left at position 1.
  DominoList hand = Hand({{2, 0}, {6, 3}, {4, 3}});
  const ScoringMove found = PlayerTurn(hand, board);
  ASSERT_EQ(found.maxIndex, 1);
  SortHand(hand);  // 6-3, 4-3, 2-0: position 1 now holds 4-3.
  // The move is resolved by tile id and not by the remembered position, which would now play 4-3.
  // The returned position is the one in the sorted hand.
  const auto move = ResolveScoringMove(found, hand, board);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->dominoId, D(6, 3).id);
  EXPECT_EQ(move->handIndex, 0);
  EXPECT_EQ(move->arm, Arm::Left);
}

TEST(ScoringSearch, AMoveWhoseTileIsGoneOrNoLongerFitsIsNotMade) {
  const Board board = MixedOpenBoard();
  const DominoList hand = Hand({{6, 3}});
  ScoringMove found = PlayerTurn(hand, board);
  // The search must succeed first, so that each refusal below comes from the changed hand or arm.
  ASSERT_TRUE(found.Found());
  EXPECT_FALSE(ResolveScoringMove(found, Hand({{4, 3}}), board));
  EXPECT_FALSE(ResolveScoringMove(found, DominoList{}, board));
  // Up shows 1 and 6-3 has no 1, so having the tile in the hand is not enough: the fit is checked
  // again as well.
  found.maxDictionaryName = "Up";
  EXPECT_FALSE(ResolveScoringMove(found, hand, board));
  EXPECT_FALSE(ResolveScoringMove(ScoringMove{}, hand, board));
}

TEST(ComputerChoice, MasterModePrefersTheScoringMoveElseOrdinaryPlay) {
  const Board board = MixedOpenBoard();
  const DominoList hand = Hand({{6, 3}, {4, 3}});
  // Ordinary play for seat 2: down first, 4-3 at position 1.
  const auto ordinary = ChooseComputerMove(hand, board, Player::Player2, false);
  ASSERT_TRUE(ordinary);
  EXPECT_EQ(ordinary->arm, Arm::Down);
  // The same hand gives a different move in master mode: 6-3 on the left counts 10, while the
  // ordinary 4-3 down counts only 1 + 2 + 3 = 6.
  const auto master = ChooseComputerMove(hand, board, Player::Player2, true);
  ASSERT_TRUE(master);
  EXPECT_EQ(master->arm, Arm::Left);
  EXPECT_EQ(master->dominoId, D(6, 3).id);
  // No scoring placement: master mode plays by the ordinary order.
  const DominoList noScore = Hand({{4, 3}});
  EXPECT_EQ(ChooseComputerMove(noScore, board, Player::Player2, true),
            ChooseOrdinaryMove(noScore, board, Player::Player2));
}

}  // namespace
}  // namespace quarzel::rules
