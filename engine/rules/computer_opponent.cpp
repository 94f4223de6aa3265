/*
 * Picks a tile and an arm for a computer seat without changing hand or board. In master mode the
 * hand is priced on every arm, the best multiple of five is searched for, and the result is
 * checked again against hand and board. When that yields nothing, or outside master mode, the
 * seat's arm order decides.
 */
#include "engine/rules/computer_opponent.h"

#include <cstddef>

namespace quarzel::rules {

std::optional<std::array<Arm, 4>> CPUArmOrder(Player seat) {
  switch (seat) {
    case Player::Player2:
      return std::array<Arm, 4>{Arm::Down, Arm::Left, Arm::Up, Arm::Right};
    case Player::Player3:
      return std::array<Arm, 4>{Arm::Up, Arm::Right, Arm::Down, Arm::Left};
    case Player::Player4:
      return std::array<Arm, 4>{Arm::Left, Arm::Down, Arm::Right, Arm::Up};
    case Player::Player1:
      break;
  }
  return std::nullopt;
}

std::optional<ComputerMove> ChooseOrdinaryMove(const DominoList& hand, const Board& board,
                                               Player seat) {
  const std::optional<std::array<Arm, 4>> order = CPUArmOrder(seat);
  if (!order) {
    return std::nullopt;
  }
  return FirstFittingMove(hand, board, *order);
}

std::optional<ComputerMove> FirstFittingMove(const DominoList& hand, const Board& board,
                                             const std::array<Arm, 4>& order) {
  // Arms outrank hand positions: a tile at position 4 that fits the first arm is chosen over one
  // at position 0 that fits only the second.
  for (const Arm arm : order) {
    for (std::size_t i = 0; i < hand.size(); ++i) {
      if (board.Fits(hand[i], arm)) {
        return ComputerMove{arm, static_cast<int>(i), hand[i].id};
      }
    }
  }
  return std::nullopt;
}

const PointsMap& PointMaps::ForArm(Arm arm) const {
  switch (arm) {
    case Arm::Up:
      return UpDominosPoints;
    case Arm::Down:
      return DownDominosPoints;
    case Arm::Right:
      return RightDominosPoints;
    case Arm::Left:
      break;
  }
  return LeftDominosPoints;
}

PointsMap& PointMaps::ForArm(Arm arm) {
  switch (arm) {
    case Arm::Up:
      return UpDominosPoints;
    case Arm::Down:
      return DownDominosPoints;
    case Arm::Right:
      return RightDominosPoints;
    case Arm::Left:
      break;
  }
  return LeftDominosPoints;
}

PointMaps DisplayPointsCalculation(const DominoList& hand, const Board& board) {
  PointMaps maps;
  for (std::size_t i = 0; i < hand.size(); ++i) {
    for (const Arm arm : kAllArms) {
      // CountIfPlaced gives nullopt for a tile that does not fit, so such a pair leaves no entry.
      const std::optional<int> count = board.CountIfPlaced(hand[i], arm);
      if (!count) {
        continue;
      }
      maps.ForArm(arm).push_back({static_cast<int>(i), *count});
    }
  }
  return maps;
}

ScoringMove FindScoringMove(const PointMaps& maps, const DominoList& hand) {
  ScoringMove best;
  for (const Arm arm : {Arm::Up, Arm::Left, Arm::Right, Arm::Down}) {
    for (const PointsEntry& entry : maps.ForArm(arm)) {
      // maxPoints starts at INT_MIN, so a count of 0 can still be taken. Example: counts 10, 12,
      // 15, 15 take 10, skip 12, take the first 15 and keep it.
      if (entry.points % 5 != 0 || entry.points <= best.maxPoints) {
        continue;
      }
      // The maps may have been made from a longer hand, so the position is checked before it is
      // used to read the tile's id.
      if (entry.handIndex < 0 || entry.handIndex >= static_cast<int>(hand.size())) {
        continue;
      }
      best.maxPoints = entry.points;
      best.maxIndex = entry.handIndex;
      best.maxDictionaryName = std::string(ToDictionaryName(arm));
      best.dominoId = hand[static_cast<std::size_t>(entry.handIndex)].id;
    }
  }
  return best;
}

ScoringMove PlayerTurn(const DominoList& hand, const Board& board) {
  return FindScoringMove(DisplayPointsCalculation(hand, board), hand);
}

std::optional<ComputerMove> ResolveScoringMove(const ScoringMove& found, const DominoList& hand,
                                               const Board& board) {
  const std::optional<Arm> arm = found.FoundArm();
  if (!found.Found() || !arm) {
    return std::nullopt;
  }
  // Looked up by id because maxIndex may be out of date; the returned move carries the tile's
  // present position.
  const int index = FindDomino(hand, found.dominoId);
  if (index < 0 || !board.Fits(hand[static_cast<std::size_t>(index)], *arm)) {
    return std::nullopt;
  }
  return ComputerMove{*arm, index, found.dominoId};
}

std::optional<ComputerMove> ChooseComputerMove(const DominoList& hand, const Board& board,
                                               Player seat, bool masterMode) {
  // Having no multiple of five is not a pass: the seat still plays its first fitting tile below.
  if (masterMode) {
    if (std::optional<ComputerMove> move =
            ResolveScoringMove(PlayerTurn(hand, board), hand, board)) {
      return move;
    }
  }
  return ChooseOrdinaryMove(hand, board, seat);
}

}  // namespace quarzel::rules
