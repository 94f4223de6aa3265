/*
 * Turns board counts into points, tests after a placement whether the round or match is over,
 * picks the time-out winner and works out the help shown at a target, all without changing the
 * match.
 */
#include "engine/rules/scoring.h"

#include <cstddef>

namespace quarzel::rules {

bool IsScoringCount(int count) {
  return count % 5 == 0;
}

int PointsForCount(int count) {
  // A count of 15 gives 15 and 12 gives 0; a count of 0 scores yet adds nothing.
  return IsScoringCount(count) ? count : 0;
}

int OpeningBonus(const Domino& centre) {
  return centre.IsDouble() && centre.rightDots == 5 ? 10 : 0;
}

PlacementEndCheck CheckPlacementEnd(const std::array<DominoList, 4>& hands,
                                    const SeatPoints& points, int seats, int winningPoints) {
  const int atTable = seats < 0 ? 0 : (seats > 4 ? 4 : seats);
  // Hands are tested before points, so a last tile that also reaches the winning points ends the
  // round, not the match.
  for (int seat = 0; seat < atTable; ++seat) {
    if (hands[static_cast<std::size_t>(seat)].empty()) {
      return {PlacementEnd::RoundOver, std::nullopt};
    }
  }
  for (int seat = 0; seat < atTable; ++seat) {
    if (points[static_cast<std::size_t>(seat)] >= winningPoints) {
      return {PlacementEnd::MatchWon, PlayerFromSeatIndex(seat)};
    }
  }
  return {};
}

Player TimeOutWinner(const SeatPoints& points, int seats) {
  int best = 1;
  for (int seat = 2; seat < 4; ++seat) {
    const int value = seat < seats ? points[static_cast<std::size_t>(seat)] : 0;
    const int bestValue = best < seats ? points[static_cast<std::size_t>(best)] : 0;
    // Strictly greater keeps the lower seat on a tie: points {50, 20, 35, 35} with four seats give
    // index 2.
    if (value > bestValue) {
      best = seat;
    }
  }
  return static_cast<Player>(best);
}

TargetHint ComputeTargetHint(const Board& board, const Domino& tile, Arm arm,
                             DifficultyMode difficulty) {
  TargetHint hint;
  const std::optional<int> count = board.CountIfPlaced(tile, arm);
  hint.fits = count.has_value();
  hint.highlight = hint.fits && difficulty != DifficultyMode::Hard;
  if (difficulty == DifficultyMode::Easy) {
    hint.labelShown = true;
    hint.labelText = count ? std::to_string(*count) : std::string{};
  }
  return hint;
}

}  // namespace quarzel::rules
