#pragma once

#include <array>
#include <optional>

#include "engine/rules/board.h"
#include "engine/rules/deck.h"
#include "engine/rules/enums.h"

namespace quarzel::rules {

// A hand never grows past this many tiles by drawing.
inline constexpr int kMaxHandSize = 9;

// GiveTurn's seat order: 2 seats 1 -> 2 -> 1; 3 seats 1 -> 2 -> 3 -> 1; 4 seats
// 1 -> 4 -> 2 -> 3 -> 1 (round the table). A turn naming no seat of the order (none, or a
// seat away from the table) is returned unchanged.
std::optional<Player> NextSeat(std::optional<Player> turn, int seats);

// True when the seat takes part in a match of `seats` seats.
bool IsSeatAtTable(Player seat, int seats);

// The opening tile found by MoveFirstDominoe.
struct OpeningDomino {
  Player holder = Player::Player1;
  // 0-based position in the holder's hand.
  int handIndex = 0;
  Domino tile;
};

// The highest double from 6-6 down to 1-1: for each value, hand position 0 upwards, seat 1
// before seat 2 before seat 3 before seat 4 at each position (positions below 5 with four
// seats, below 7 otherwise). 0-0 never opens. nullopt when no such double was dealt.
std::optional<OpeningDomino> FindOpeningDomino(const std::array<DominoList, 4>& hands, int seats);

// What a seat with no fitting tile does.
enum class NoFitAction {
  Draw,          // the stock holds tiles and the hand fewer than 9
  Pass,          // a full hand with tiles left in the stock, or an empty stock and play left
  RoundBlocked,  // nobody can play or draw: the round ends
};

// `roundStuck` is IsRoundStuck: with an empty stock it is the blocked board.
NoFitAction DecideWithoutFittingTile(int stockSize, int handSize, bool roundStuck);

// No tile of any hand fits (the blocked board), and nobody can draw either: the stock is
// empty or every seat at the table already holds 9 tiles. With an empty stock this is the
// blocked board; the second case (two full hands, nothing fits, tiles left in the stock)
// would otherwise have the seats pass to each other for ever.
bool IsRoundStuck(const Board& board, const std::array<DominoList, 4>& hands, int stockSize,
                  int seats);

}  // namespace quarzel::rules
