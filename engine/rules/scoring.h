#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/rules/board.h"
#include "engine/rules/deck.h"
#include "engine/rules/enums.h"

namespace quarzel::rules {

using SeatPoints = std::array<int, 4>;

// A count scores when it is a multiple of five, 0 included (the points sound plays then).
bool IsScoringCount(int count);

// Points a placement with this count gives: the count when it scores, else 0.
int PointsForCount(int count);

// Points the holder gains at once when this tile opens the round: 10 for 5-5, else 0.
int OpeningBonus(const Domino& centre);

// What follows a scored placement.
enum class PlacementEnd {
  PlayOn,     // hand the turn over
  RoundOver,  // a seat at the table has emptied its hand (winning points not tested)
  MatchWon,   // a seat has at least the winning points and every hand still holds tiles
};

struct PlacementEndCheck {
  PlacementEnd end = PlacementEnd::PlayOn;
  // Set with MatchWon: the first seat, in seat order 1..4, with at least the winning points.
  std::optional<Player> winner;
};

// UpdatePointsAndCheckIfRoundIsCompleted's end tests, after the points were added: an empty
// hand among the seats at the table ends the round; otherwise the lowest-numbered seat with
// at least `winningPoints` wins.
PlacementEndCheck CheckPlacementEnd(const std::array<DominoList, 4>& hands,
                                    const SeatPoints& points, int seats, int winningPoints);

// Winner when the person's master-mode time runs out: the seat among 2..seats with the most
// points, the lowest-numbered on a tie. Seats away from the table count 0 points, so with two
// seats this is always Player2.
Player TimeOutWinner(const SeatPoints& points, int seats);

// What a target button shows for the person's selected tile (DisplayConnectionTargets and
// DisplayPoints).
struct TargetHint {
  bool fits = false;
  // Easy and Medium: a fitting target runs its highlight animation in the highlight colour.
  // Otherwise the animator is stopped; a non-fitting target is also reset to scale 1 and
  // white, while a fitting target on Hard is left as it is.
  bool highlight = false;
  // Easy only: the points label is shown. With Medium and Hard it is hidden and its text
  // left unchanged (labelText nullopt).
  bool labelShown = false;
  // Easy: the count as a whole number when the tile fits (scoring or not), "" otherwise.
  std::optional<std::string> labelText;
};

TargetHint ComputeTargetHint(const Board& board, const Domino& tile, Arm arm,
                             DifficultyMode difficulty);

}  // namespace quarzel::rules
