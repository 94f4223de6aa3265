/*
 * Settles turn order, the opening tile and what a seat without a fitting tile does, from plain
 * values and without changing the match.
 */
#include "engine/rules/turn_rules.h"

#include <cstddef>

namespace quarzel::rules {

bool IsSeatAtTable(Player seat, int seats) {
  return seats >= 2 && seats <= 4 && SeatIndex(seat) < seats;
}

std::optional<Player> NextSeat(std::optional<Player> turn, int seats) {
  // Also catches an absent seat, so the switch sees only seats in play: with three seats, Player4
  // comes back unchanged.
  if (!turn || !IsSeatAtTable(*turn, seats)) {
    return turn;
  }
  switch (*turn) {
    case Player::Player1:
      return seats == 4 ? Player::Player4 : Player::Player2;
    case Player::Player2:
      return seats == 2 ? Player::Player1 : Player::Player3;
    case Player::Player3:
      return Player::Player1;
    case Player::Player4:
      return Player::Player2;
  }
  return turn;
}

std::optional<OpeningDomino> FindOpeningDomino(const std::array<DominoList, 4>& hands, int seats) {
  if (seats < 2 || seats > 4) {
    return std::nullopt;
  }
  const int searched = DealSize(seats);
  // The value loop is outermost, so a 5-5 at position 4 opens before a 4-4 at position 0.
  for (int value = kMaxDots; value >= 1; --value) {
    for (int position = 0; position < searched; ++position) {
      for (int seat = 0; seat < seats; ++seat) {
        const DominoList& hand = hands[static_cast<std::size_t>(seat)];
        if (position >= static_cast<int>(hand.size())) {
          continue;
        }
        const Domino& tile = hand[static_cast<std::size_t>(position)];
        if (tile.rightDots == value && tile.leftDots == value) {
          return OpeningDomino{static_cast<Player>(seat), position, tile};
        }
      }
    }
  }
  return std::nullopt;
}

NoFitAction DecideWithoutFittingTile(int stockSize, int handSize, bool roundStuck) {
  // With nine tiles in hand and three in the stock there is no draw: the seat passes unless the
  // round is stuck.
  if (stockSize > 0 && handSize < kMaxHandSize) {
    return NoFitAction::Draw;
  }
  return roundStuck ? NoFitAction::RoundBlocked : NoFitAction::Pass;
}

bool IsRoundStuck(const Board& board, const std::array<DominoList, 4>& hands, int stockSize,
                  int seats) {
  if (!IsBlocked(board, hands)) {
    return false;
  }
  if (stockSize <= 0) {
    return true;
  }
  for (int seat = 0; seat < seats && seat < 4; ++seat) {
    if (static_cast<int>(hands[static_cast<std::size_t>(seat)].size()) < kMaxHandSize) {
      return false;
    }
  }
  // Reached when no seat looked at has room for a tile; the test keeps a seat count below 2, which
  // may have looked at no hand, from counting as stuck.
  return seats >= 2;
}

}  // namespace quarzel::rules
