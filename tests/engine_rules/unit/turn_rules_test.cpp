/*
 * Checks the turn rules that need no running match: which seat plays next, which double opens a
 * round, what a player without a fitting tile does, and when a round is stuck. Each rule is a
 * function of its arguments, so the tests feed it tables of seats, hands and stock sizes. The last
 * two tests belong together: the stuck result checked at the end is one of the inputs to the draw,
 * pass or blocked decision.
 */
#include "engine/rules/turn_rules.h"

#include <gtest/gtest.h>

#include "tests/engine_rules/unit/rules_fixtures.h"

namespace quarzel::rules {
namespace {

using testing::Hand;

TEST(SeatOrder, TwoThreeAndFourSeats) {
  using enum Player;
  struct Case {
    int seats;
    // Ends with the seat it began with, so the step from the last seat back to the first is
    // checked too. At four seats the order is 1, 4, 2, 3, not numeric.
    std::vector<Player> cycle;
  };
  const Case cases[] = {
      {2, {Player1, Player2, Player1}},
      {3, {Player1, Player2, Player3, Player1}},
      {4, {Player1, Player4, Player2, Player3, Player1}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i + 1 < c.cycle.size(); ++i) {
      EXPECT_EQ(NextSeat(c.cycle[i], c.seats), c.cycle[i + 1]) << c.seats;
    }
  }
}

TEST(SeatOrder, ATurnNamingNoSeatAtTheTableStaysUnchanged) {
  EXPECT_EQ(NextSeat(std::nullopt, 4), std::nullopt);
  EXPECT_EQ(NextSeat(Player::Player3, 2), Player::Player3);
  EXPECT_EQ(NextSeat(Player::Player4, 3), Player::Player4);
  EXPECT_EQ(NextSeat(Player::Player1, 0), Player::Player1);
}

// An empty holder means that no double opens the round; handIndex and value are not compared then.
// handIndex counts from 0.
struct OpeningCase {
  const char* what;
  int seats;
  std::array<DominoList, 4> hands;
  std::optional<Player> holder;
  int handIndex;
  int value;
};

TEST(OpeningSearch, HighestDoubleThenPositionThenSeat) {
  // The value of the double decides before its place in the hand. In the last case seat 1's 6-6
  // sits at index 5, past the searched positions, so seat 2's 1-1 opens instead.
  const OpeningCase cases[] = {
      {"6-6 in seat 2 wins over 5-5 in seat 1",
       2,
       {Hand({{5, 5}, {1, 0}}), Hand({{2, 0}, {6, 6}}), {}, {}},
       Player::Player2,
       1,
       6},
      {"a higher double later in a hand wins over a lower one earlier",
       4,
       {Hand({{1, 0}, {2, 0}, {4, 4}}), Hand({{3, 0}, {3, 3}}), Hand({{4, 1}}), Hand({{2, 2}})},
       Player::Player1,
       2,
       4},
      {"seat 4 holds the only double",
       4,
       {Hand({{1, 0}}), Hand({{3, 0}}), Hand({{4, 1}}), Hand({{5, 0}, {1, 1}})},
       Player::Player4,
       1,
       1},
      {"seat 3 is searched with three seats",
       3,
       {Hand({{1, 0}}), Hand({{3, 0}}), Hand({{2, 2}}), {}},
       Player::Player3,
       0,
       2},
      {"seat 3 is not searched with two seats",
       2,
       {Hand({{1, 0}}), Hand({{3, 0}}), Hand({{6, 6}}), {}},
       std::nullopt,
       0,
       0},
      {"0-0 never opens", 2, {Hand({{0, 0}, {1, 0}}), Hand({{3, 0}}), {}, {}}, std::nullopt, 0, 0},
      {"four seats search only positions below 5",
       4,
       {Hand({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 6}}), Hand({{1, 1}}), {}, {}},
       Player::Player2,
       0,
       1},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto opening = FindOpeningDomino(c.hands, c.seats);
    // Once both sides agree, *c.holder has a value whenever opening does.
    ASSERT_EQ(opening.has_value(), c.holder.has_value());
    if (opening) {
      EXPECT_EQ(opening->holder, *c.holder);
      EXPECT_EQ(opening->handIndex, c.handIndex);
      EXPECT_EQ(opening->tile.rightDots, c.value);
      EXPECT_TRUE(opening->tile.IsDouble());
    }
  }
}

TEST(NoFittingTile, DrawPassOrBlockedRound) {
  using enum NoFitAction;
  struct Case {
    int stock;
    int hand;
    bool stuck;
    NoFitAction action;
  };
  // Drawing needs stock and fewer than 9 tiles in hand, and it comes before the stuck flag: {5, 8,
  // true} still draws. The flag only decides between Pass and RoundBlocked once drawing is ruled
  // out.
  const Case cases[] = {
      {5, 8, false, Draw},         {1, 0, false, Draw},        {5, 9, false, Pass},
      {5, 10, true, RoundBlocked}, {0, 3, false, Pass},        {0, 3, true, RoundBlocked},
      {5, 8, true, Draw},          {0, 9, true, RoundBlocked},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideWithoutFittingTile(c.stock, c.hand, c.stuck), c.action)
        << c.stock << " " << c.hand << " " << c.stuck;
  }
}

TEST(NoFittingTile, TheRoundIsStuckWhenNobodyCanPlayOrDraw) {
  // Open values all 6; none of these hands holds a 6.
  const Board board = testing::BoardWith(testing::D(6, 6));
  // Nine tiles, the size at which a hand can no longer draw, so stock left over does not help this
  // seat.
  const DominoList full1 =
      Hand({{5, 5}, {5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}, {4, 4}, {4, 3}, {4, 2}});
  const DominoList full2 =
      Hand({{4, 1}, {4, 0}, {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 2}, {2, 1}, {2, 0}});
  const DominoList short2 = Hand({{4, 1}, {4, 0}});
  struct Case {
    const char* what;
    std::array<DominoList, 4> hands;
    int stock;
    int seats;
    bool stuck;
  };
  // A single seat that can play or draw keeps the round alive: with one tile in stock, seat 3's
  // one-tile hand is enough although seats 1 and 2 are full.
  const Case cases[] = {
      {"two full hands, nothing fits, stock left", {full1, full2, {}, {}}, 3, 2, true},
      {"seat 2 can still draw", {full1, short2, {}, {}}, 3, 2, false},
      {"empty stock, nothing fits", {full1, short2, {}, {}}, 0, 2, true},
      {"a tile fits", {full1, Hand({{6, 1}}), {}, {}}, 0, 2, false},
      {"seat 3 can still draw", {full1, full2, Hand({{1, 0}}), {}}, 1, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRoundStuck(board, c.hands, c.stock, c.seats), c.stuck) << c.what;
  }
}

}  // namespace
}  // namespace quarzel::rules
