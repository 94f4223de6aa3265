/*
 * Checks which move each play style picks for seat 1 from one fixed position. The position has one
 * tile that fits nowhere and two that fit on every arm with different counts, so the styles have
 * to differ in their choice.
 */
#include "tools/quarzel_sim/person_player.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace quarzel::sim {
namespace {

using rules::Arm;

// Uses the tile's id as an index, which relies on the full set being ordered by id.
rules::Domino Tile(int a, int b) {
  return rules::MakeDominoSet()[static_cast<std::size_t>(rules::DominoIdOf(a, b))];
}

// 5-5 in the centre; seat 1 holds 3-1 (fits nowhere), 5-2 (count 12 anywhere) and 5-0
// (count 10 anywhere: the centre's halves plus the open 0).
rules::MatchState Position() {
  rules::MatchState state;
  state.board.PlaceCenter(Tile(5, 5));
  state.Hand(rules::Player::Player1) = {Tile(3, 1), Tile(5, 2), Tile(5, 0)};
  return state;
}

TEST(PersonPlayerTest, FirstFitTakesHandOrderThenArmOrderAndBestScoreTheMostPoints) {
  const rules::MatchState state = Position();
  const struct {
    PersonStyle style;
    int handIndex;
  } cases[] = {{PersonStyle::FirstFit, 1}, {PersonStyle::BestScore, 2}};
  // FirstFit skips index 0 and stops at 5-2, though its count of 12 is no multiple of five.
  // BestScore goes on to 5-0, whose count is 10. Each tile counts the same on every arm, so Up
  // shows that a tie goes to the first arm.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToName(c.style)));
    PersonPlayer person(c.style);
    const auto move = person.Choose(state);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->handIndex, c.handIndex);
    EXPECT_EQ(move->arm, Arm::Up);
  }
}

TEST(PersonPlayerTest, RandomChoosesOnlyFittingMovesAndRepeatsWithItsSeed) {
  const rules::MatchState state = Position();
  std::set<std::pair<int, Arm>> seen;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    PersonPlayer a(PersonStyle::Random);
    PersonPlayer b(PersonStyle::Random);
    a.Seed(seed);
    b.Seed(seed);
    const auto move = a.Choose(state);
    ASSERT_TRUE(move);
    const auto again = b.Choose(state);
    ASSERT_TRUE(again);
    EXPECT_EQ(move->handIndex, again->handIndex);
    EXPECT_EQ(move->arm, again->arm);
    EXPECT_NE(move->handIndex, 0) << "3-1 fits no arm";
    seen.insert({move->handIndex, move->arm});
  }
  // Two fitting tiles on four arms each: forty draws reach most of them.
  EXPECT_GE(seen.size(), 5U);
}

TEST(PersonPlayerTest, NoFittingTileGivesNoMove) {
  rules::MatchState state = Position();
  // Neither tile has a 5, the only number open around the centre.
  state.Hand(rules::Player::Player1) = {Tile(3, 1), Tile(6, 2)};
  for (PersonStyle style : {PersonStyle::FirstFit, PersonStyle::BestScore, PersonStyle::Random})
    EXPECT_FALSE(PersonPlayer(style).Choose(state)) << ToName(style);
}

}  // namespace
}  // namespace quarzel::sim
