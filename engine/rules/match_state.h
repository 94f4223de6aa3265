#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/rules/board.h"
#include "engine/rules/computer_opponent.h"
#include "engine/rules/deck.h"
#include "engine/rules/domino.h"
#include "engine/rules/enums.h"
#include "engine/rules/scoring.h"

namespace quarzel::rules {

// Where a match stands between two steps of its flow.
enum class MatchPhase {
  Idle,           // no match (app start, after ResetGame)
  Dealt,          // shuffled and dealt; the opening move is due
  Playing,        // the centre is down; turns are played
  RoundOver,      // the round has ended; RoundReset is due
  BetweenRounds,  // the table is cleared; the next deal is due
  MatchOver,      // a winner is decided; GameCompleted reports it
};

// Everything the rules of a match know, as plain data. DominoesMatch changes it only through
// its operations; tests and tools may build a position directly and load it.
struct MatchState {
  DominoSet Dominoes = MakeDominoSet();
  // The stock; every draw takes element 0.
  DominoList DominoesDeck;
  // player1Dominoes .. player4Dominoes by seat index; seats away from the table stay empty.
  std::array<DominoList, 4> hands;
  Board board;
  // 2, 3 or 4 during a match; 0 while idle.
  int numberOfPlayers = 0;
  int WinningPoints = 50;
  // player1Points .. player4Points.
  SeatPoints points{};
  // The seat to play; none between rounds.
  std::optional<Player> turn;
  std::optional<Player> winner;
  // 1-based hand position of the person's selected tile; -1 for none.
  int movedForward = -1;
  // The person's tile buttons are shown: seat 1 may select and place.
  bool personMayChoose = false;
  // The last scoring-move search: its maps and the best move (by tile).
  PointMaps pointMaps;
  ScoringMove foundMove;
  MatchPhase phase = MatchPhase::Idle;
  std::optional<RoundEndReason> roundEndReason;
  // Changes whenever a turn opens or closes (hand-over, placement, round or match end,
  // reset): a countdown armed under one value must not act under another.
  std::uint64_t turnSerial = 0;

  const DominoList& Hand(Player seat) const { return hands[static_cast<std::size_t>(seat)]; }
  DominoList& Hand(Player seat) { return hands[static_cast<std::size_t>(seat)]; }
  int Points(Player seat) const { return points[static_cast<std::size_t>(seat)]; }
};

}  // namespace quarzel::rules
