/*
 * Checks how counts become points, how a placement can end the round or the match, who wins on a
 * time-out, and what help the target hints give at each difficulty. Most tests are tables of cases
 * run through one rule function, with hands and boards built by the shared fixtures. Points and
 * hand sizes are given for four seats even at smaller tables, so the cases also show that seats
 * beyond the seat count are ignored.
 */
#include "engine/rules/scoring.h"

#include <gtest/gtest.h>

#include "tests/engine_rules/unit/rules_fixtures.h"

namespace quarzel::rules {
namespace {

using testing::BoardWith;
using testing::D;
using testing::Hand;

TEST(ScoringTable, MultiplesOfFiveScoreTheirCount) {
  struct Case {
    int count;
    bool scores;
    int points;
  };
  // A count of 0 is a scoring count worth nothing, so the flag and the points have to be checked
  // separately.
  for (const Case& c : {Case{0, true, 0}, Case{5, true, 5}, Case{10, true, 10}, Case{16, false, 0},
                        Case{13, false, 0}, Case{25, true, 25}, Case{4, false, 0}}) {
    EXPECT_EQ(IsScoringCount(c.count), c.scores) << c.count;
    EXPECT_EQ(PointsForCount(c.count), c.points) << c.count;
  }
}

TEST(ScoringTable, OnlyTheFiveFiveOpeningGivesABonus) {
  for (int v = 0; v <= 6; ++v) {
    EXPECT_EQ(OpeningBonus(D(v, v)), v == 5 ? 10 : 0) << v;
  }
}

// handSizes and points hold four entries whatever seats says; entries past seats belong to nobody
// at the table.
struct EndCase {
  const char* what;
  int seats;
  std::array<int, 4> handSizes;
  SeatPoints points;
  PlacementEnd end;
  std::optional<Player> winner;
};

std::array<DominoList, 4> HandsOfSize(const std::array<int, 4>& sizes) {
  std::array<DominoList, 4> hands;
  for (std::size_t seat = 0; seat < 4; ++seat) {
    // Every tile is a copy of 1-0, so the hands in the cases differ in size alone.
    hands[seat].assign(static_cast<std::size_t>(sizes[seat]), D(1, 0));
  }
  return hands;
}

TEST(RoundAndMatchEnd, CheckOrderEmptyHandFirstThenLowestSeatAtWinningPoints) {
  using enum PlacementEnd;
  // The order of the checks matters. With an empty hand and 70 points in seat 1 the result is
  // RoundOver without a winner, and with 55 and 60 points seat 1 wins because seats are tested
  // from the lowest up.
  const EndCase cases[] = {
      {"play on", 4, {3, 4, 2, 5}, {10, 20, 30, 40}, PlayOn, std::nullopt},
      {"seat 2 reaches 53", 4, {3, 4, 2, 5}, {0, 53, 0, 0}, MatchWon, Player::Player2},
      {"lowest seat wins, not the highest score",
       4,
       {3, 4, 2, 5},
       {55, 0, 60, 0},
       MatchWon,
       Player::Player1},
      {"exactly the winning points", 2, {1, 1, 0, 0}, {0, 50, 0, 0}, MatchWon, Player::Player2},
      {"an empty hand ends the round before the points are tested",
       3,
       {0, 4, 2, 0},
       {70, 0, 0, 0},
       RoundOver,
       std::nullopt},
      {"an empty hand of seat 4 counts with four seats",
       4,
       {2, 2, 2, 0},
       {0, 0, 0, 0},
       RoundOver,
       std::nullopt},
      {"absent seats' empty hands do not end the round",
       2,
       {2, 2, 0, 0},
       {0, 0, 0, 0},
       PlayOn,
       std::nullopt},
      {"seat 3 away from a two-seat table never wins",
       2,
       {2, 2, 0, 0},
       {0, 0, 90, 0},
       PlayOn,
       std::nullopt},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    // 50 is the winning score for these cases; reaching it exactly is enough.
    const PlacementEndCheck check =
        CheckPlacementEnd(HandsOfSize(c.handSizes), c.points, c.seats, 50);
    EXPECT_EQ(check.end, c.end);
    EXPECT_EQ(check.winner, c.winner);
  }
}

TEST(RoundAndMatchEnd, TimeOutWinnerIsTheBestComputerSeatLowestOnTies) {
  struct Case {
    int seats;
    SeatPoints points;
    Player winner;
  };
  // Seat 1 is the person whose time ran out and cannot win: with {90, 5, 15, 10} seat 3 wins on
  // 15. Seats away from the table do not count either, so at two seats {40, 0, 50, 50} gives seat
  // 2 the win with 0 points.
  const Case cases[] = {
      {4, {0, 20, 20, 0}, Player::Player2},  {4, {90, 5, 15, 10}, Player::Player3},
      {4, {0, 0, 0, 7}, Player::Player4},    {4, {0, 0, 0, 0}, Player::Player2},
      {3, {0, 10, 30, 99}, Player::Player3}, {2, {40, 0, 50, 50}, Player::Player2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeOutWinner(c.points, c.seats), c.winner);
  }
}

TEST(TargetHints, HelpDependsOnTheDifficulty) {
  const Board board = BoardWith(D(6, 6));
  const Domino tile = D(6, 1);
  // A lone centre double is open on all four arms, so the same hint is expected on each.
  for (const Arm arm : kAllArms) {
    const TargetHint easy = ComputeTargetHint(board, tile, arm, DifficultyMode::Easy);
    EXPECT_TRUE(easy.fits);
    EXPECT_TRUE(easy.highlight);
    EXPECT_TRUE(easy.labelShown);
    EXPECT_EQ(easy.labelText, "13");  // 12 + 1, shown although it does not score

    const TargetHint medium = ComputeTargetHint(board, tile, arm, DifficultyMode::Medium);
    EXPECT_TRUE(medium.highlight);
    EXPECT_FALSE(medium.labelShown);
    EXPECT_FALSE(medium.labelText);

    const TargetHint hard = ComputeTargetHint(board, tile, arm, DifficultyMode::Hard);
    EXPECT_TRUE(hard.fits);
    EXPECT_FALSE(hard.highlight);
    EXPECT_FALSE(hard.labelShown);
  }
  // 3-1 has no 6 to match the centre. labelShown follows the difficulty rather than the fit, so it
  // stays true here.
  const TargetHint notFitting = ComputeTargetHint(board, D(3, 1), Arm::Up, DifficultyMode::Easy);
  EXPECT_FALSE(notFitting.fits);
  EXPECT_FALSE(notFitting.highlight);
  EXPECT_TRUE(notFitting.labelShown);
  EXPECT_EQ(notFitting.labelText, "");
}

}  // namespace
}  // namespace quarzel::rules
