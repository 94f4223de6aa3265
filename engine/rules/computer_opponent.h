#pragma once

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine/rules/board.h"
#include "engine/rules/deck.h"
#include "engine/rules/enums.h"

namespace quarzel::rules {

// The computer's moves come from its own hand and the board only, and do not depend on the
// difficulty setting (that only changes the person's help).

struct ComputerMove {
  Arm arm = Arm::Up;
  // 0-based hand position at the time of the choice.
  int handIndex = 0;
  // The tile itself, which stays right when the hand is re-sorted before the move is made.
  int dominoId = kNoDominoId;

  friend bool operator==(const ComputerMove&, const ComputerMove&) = default;
};

// Ordinary play's arm order: Player2 down, left, up, right; Player3 up, right, down, left;
// Player4 left, down, right, up. Player1 is the person and has none.
std::optional<std::array<Arm, 4>> CPUArmOrder(Player seat);

// For each arm in `order`, the first tile of the hand (position 0 upwards) that fits it:
// the computer's ordinary play with CPUArmOrder, and the online match's automatic move with
// its own per-seat order. nullopt when nothing fits.
std::optional<ComputerMove> FirstFittingMove(const DominoList& hand, const Board& board,
                                             const std::array<Arm, 4>& order);

// CPUDecisionOnTurn's choice: for each arm in the seat's order, the first tile of the hand
// (position 0 upwards) that fits it. nullopt when nothing fits (or for Player1).
std::optional<ComputerMove> ChooseOrdinaryMove(const DominoList& hand, const Board& board,
                                               Player seat);

// One entry of a points map: hand position -> count a placement there would make.
struct PointsEntry {
  int handIndex = 0;
  int points = 0;
  friend bool operator==(const PointsEntry&, const PointsEntry&) = default;
};
// Entries in the order they were added; only fitting tiles have one.
using PointsMap = std::vector<PointsEntry>;

struct PointMaps {
  PointsMap UpDominosPoints;
  PointsMap DownDominosPoints;
  PointsMap RightDominosPoints;
  PointsMap LeftDominosPoints;

  const PointsMap& ForArm(Arm arm) const;
  PointsMap& ForArm(Arm arm);
};

// DisplayPointsCalculation: for each hand position from 0 and each arm in the order up,
// down, right, left, the count of the tile placed there when it fits.
PointMaps DisplayPointsCalculation(const DominoList& hand, const Board& board);

// Result of the scoring-move search (PlayerTurn).
struct ScoringMove {
  int maxPoints = INT_MIN;
  int maxIndex = -1;
  // "Up", "Left", "Right" or "Down"; "" when none.
  std::string maxDictionaryName;
  // The tile of the best move; kNoDominoId when none.
  int dominoId = kNoDominoId;

  bool Found() const { return maxIndex >= 0; }
  std::optional<Arm> FoundArm() const { return ArmFromDictionaryName(maxDictionaryName); }
};

// PlayerTurn's search: the maps are gone through in the order up, left, right, down and
// each map in its order; an entry whose count is a multiple of 5 (0 included) and strictly
// above the best so far is taken, so on equal counts the first stays.
ScoringMove FindScoringMove(const PointMaps& maps, const DominoList& hand);
ScoringMove PlayerTurn(const DominoList& hand, const Board& board);

// CPUDecisionOnTurnMaster's move: the found tile, looked up by its identity in the hand as
// it is now, on the found arm, if it is still there and still fits. nullopt otherwise (the
// seat then draws or passes like a seat without a fitting tile).
std::optional<ComputerMove> ResolveScoringMove(const ScoringMove& found, const DominoList& hand,
                                               const Board& board);

// The move a computer seat makes: in master mode the best scoring move when there is one,
// otherwise ordinary play.
std::optional<ComputerMove> ChooseComputerMove(const DominoList& hand, const Board& board,
                                               Player seat, bool masterMode);

}  // namespace quarzel::rules
