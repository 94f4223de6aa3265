#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/rules/board.h"
#include "engine/rules/deck.h"
#include "engine/rules/domino.h"
#include "engine/rules/dominoes_match.h"
#include "engine/rules/enums.h"
#include "engine/rules/scoring.h"

namespace quarzel::online {

// Where an online match stands between two steps of its flow.
enum class OnlinePhase {
  Idle,       // no match yet (or after ResetGame)
  Stocking,   // the stock messages of a deal are arriving
  Dealt,      // dealt; the opening move is due
  Playing,    // the centre is down; the two seats take turns
  RoundOver,  // the round has ended; the table is cleared before the next stock
  MatchOver,  // a winner is decided
};

struct OnlineMatchState {
  rules::DominoSet Dominoes = rules::MakeDominoSet();
  rules::DominoList DominoesDeck;
  std::array<rules::DominoList, 4> hands;
  rules::Board board;
  int numberOfPlayers = 0;
  int WinningPoints = 50;
  rules::SeatPoints points{};
  std::optional<rules::Player> turn;
  std::optional<rules::Player> winner;
  // The seat in turn has a fitting tile and has not placed yet this turn.
  bool awaitingPlacement = false;
  OnlinePhase phase = OnlinePhase::Idle;
  std::optional<rules::RoundEndReason> roundEndReason;
  // Changes whenever a turn opens or closes: a countdown armed under one value must not
  // act under another.
  std::uint64_t turnSerial = 0;

  const rules::DominoList& Hand(rules::Player seat) const {
    return hands[static_cast<std::size_t>(seat)];
  }
  rules::DominoList& Hand(rules::Player seat) { return hands[static_cast<std::size_t>(seat)]; }
  int Points(rules::Player seat) const { return points[static_cast<std::size_t>(seat)]; }
};

// The rules of an online match, run alike on every device from the same messages: the
// deal from the stock the master client sends, the opening search over seats 1 and 2,
// turns alternating between them, draws up to 9 tiles, passes, the blocked board, scoring
// and the end tests. Value state only; the manager animates and schedules. Every
// operation called out of phase, for the wrong seat or with bad input changes nothing.
class OnlineMatchRules {
 public:
  const OnlineMatchState& State() const { return state; }
  void LoadState(OnlineMatchState newState) { state = std::move(newState); }

  // RPC_StartGame: a new match of `seats` (2..4) to `winningPoints`; scores 0, empty table,
  // waiting for the stock. False for bad arguments.
  bool StartMatch(int seats, int winningPoints);

  // RPC_SetAllPlayerDominoDeck(k): appends tile k (0..27) to the stock. Accepted while the
  // stock is being filled; after a round end the table is cleared first, so the next
  // round's first stock message can never be lost to a late reset. A tile already in the
  // stock, k outside 0..27 or any other phase: false.
  bool AppendStock(int k);

  // RPC_DistributeDominoesAndStartGame: deals once all 28 tiles are in the stock.
  bool Deal();

  // MoveFirstDominoe over seats 1 and 2 only.
  rules::OpeningResult MoveFirstDominoe();

  // GiveTurn: with two seats the turn flips; otherwise it stays. nullopt when no round is
  // in play.
  std::optional<rules::Player> GiveTurn();

  // The turn check of the seat in turn (CheckIfPlayer1NeedsDominoe /
  // CheckIfPlayer2NeedsDominoe): ChooseTile, Drew, Passed or RoundBlocked.
  rules::TurnResult TurnCheck();

  // RPC_MovePayer1Dominoe / RPC_MovePayer2Dominoe: `seat` plays the tile at the 1-based
  // `dominoNumber` on the arm named `side`. Applied only while it is that seat's turn and
  // it has not placed yet; a bad side, position or a tile that does not fit: not placed.
  rules::PlacementResult ApplyMove(rules::Player seat, std::string_view side, int dominoNumber);

  // CPUDecisionOnTurn's choice for the seat in turn: the arms in the seat's order, the
  // lowest fitting position. nullopt when nothing fits.
  struct AutoMove {
    rules::Arm arm = rules::Arm::Up;
    int dominoNumber = 0;
  };
  std::optional<AutoMove> ChooseAutoMove() const;
  // Whether ApplyMove with these arguments would place a tile now (nothing changes).
  bool MoveFits(rules::Player seat, std::string_view side, int dominoNumber) const;

  // RoundReset: clears the table (the scores stay) after a round end. False in any other
  // phase, so a reset that comes after the next stock began changes nothing.
  bool RoundReset();

  // Sort of every hand (ArangeDominoes).
  void ArangeDominoes();

  void ResetGame();

 private:
  void ClearTable();
  void CloseTurn() { ++state.turnSerial; }
  void EndRound(rules::RoundEndReason reason);

  OnlineMatchState state;
};

// The arm order of the automatic move: "RIGHT", "UP", "LEFT", "DOWN" for seat 1 and
// "DOWN", "LEFT", "UP", "RIGHT" for seat 2 (and any other).
const std::array<rules::Arm, 4>& AutoMoveArmOrder(rules::Player seat);

// A sum of coins kept inside the stored 32-bit range, whatever fee a room carries.
int SaturatedCoins(std::int64_t coins);
// What the winner of a room's match receives: the entry fees of both seats.
int WinnerPrize(std::int64_t entryFee);

}  // namespace quarzel::online
