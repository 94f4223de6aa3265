#pragma once

#include <optional>
#include <string_view>

#include "engine/rules/board.h"
#include "engine/rules/computer_opponent.h"
#include "engine/rules/deck.h"
#include "engine/rules/match_state.h"
#include "engine/rules/scoring.h"
#include "engine/rules/turn_rules.h"

namespace quarzel::rules {

// The rules of one offline match as a state machine that the match manager drives from its
// timed calls. No time, no scene objects: each operation changes the state and says what
// happened, and the manager animates it and schedules the next call (the "Manager:" notes
// give the call and delay of the flow; flow_delays.h has the numbers). An operation called
// in the wrong phase, for the wrong seat or with bad input changes nothing and reports
// Ignored.

enum class OpeningKind { Ignored, Opened, NoDouble };

struct OpeningResult {
  OpeningKind kind = OpeningKind::Ignored;
  // With Opened: the holder, the tile's position in the holder's hand and the tile.
  std::optional<OpeningDomino> opening;
  // Points the holder gained at once (10 for 5-5).
  int bonus = 0;
};

// What a seat's turn step did.
enum class TurnStep {
  Ignored,
  ChooseTile,    // person: a tile fits, the tile buttons are shown
  Placed,        // computer: a tile was placed (see placement)
  Drew,          // one tile was drawn (see drawn)
  Passed,        // no tile fits and no draw is allowed
  RoundBlocked,  // nobody can play or draw (IsRoundStuck): the round is over
};

struct PlacementResult {
  bool placed = false;
  Player seat = Player::Player1;
  Domino tile;
  // Hand position (0-based) the tile was taken from.
  int handIndex = -1;
  PlacementGeometry geometry;
  // The count of the open ends after the placement.
  int count = 0;
  // A multiple of five: the points sound plays (also for 0).
  bool scored = false;
  int pointsGained = 0;
  int seatTotal = 0;
  PlacementEnd end = PlacementEnd::PlayOn;
  std::optional<Player> winner;
};

struct TurnResult {
  TurnStep step = TurnStep::Ignored;
  PlacementResult placement;
  std::optional<Domino> drawn;
};

enum class SelectionResult { Ignored, Selected, Deselected };

class DominoesMatch {
 public:
  DominoesMatch() = default;
  explicit DominoesMatch(MatchState state) : state(std::move(state)) {}

  const MatchState& State() const { return state; }
  // Replaces the whole state (a prepared position in tests and tools).
  void LoadState(MatchState newState) { state = std::move(newState); }

  // StartGame: a new match of `seats` seats (2..4) to `winningPoints` (> 0): scores 0, then
  // shuffle and deal the first round. False (nothing changed) for bad arguments or without a
  // random source. Any previous match is reset first.
  // Manager: shows seats 1..seats, animates the deal, then MoveFirstDominoe after 1 s.
  bool StartGame(int seats, int winningPoints, const RandomRange& random);

  // StartGameOnRoundComplete: shuffle and deal the next round (after RoundReset, which runs
  // here first when it has not yet). Only after a round ended.
  // Manager: MoveFirstDominoe after 1 s, ArangeDominoes after 2 s.
  bool StartGameOnRoundComplete(const RandomRange& random);

  // MoveFirstDominoe: the highest double 6-6..1-1 goes to the centre, the 5-5 bonus is
  // scored and `turn` becomes its holder. Without such a double the round is over
  // (NoDouble) and nothing is scored.
  // Manager: Opened -> ArangeDominoes after 0.5 s and GiveTurn after 2 s;
  // NoDouble -> RoundCompleted (RoundReset after 2 s, StartGameOnRoundComplete after 3 s).
  OpeningResult MoveFirstDominoe();

  // GiveTurn: the next seat by the seat order. Returns the seat to play, nullopt when
  // ignored (no round in play).
  // Manager (before: cancel pending GiveTurn calls): DisplayTurnImage; in master mode
  // PlayerTurn and the countdown; a computer seat gets CPUDecisionOnTurn after 1 s (or the
  // 2 s countdown for a found scoring move); the person gets CheckIfPlayer1NeedsDominoe now.
  std::optional<Player> GiveTurn();

  // CheckIfPlayer1NeedsDominoe: the person's turn check. ChooseTile shows the buttons;
  // Drew -> ArangeDominoes after 1 s and this check again after 2 s; Passed -> hand over
  // (GiveTurn after 2 s); RoundBlocked -> RoundCompleted.
  TurnResult CheckIfPlayer1NeedsDominoe();

  // OnDominoButtonClick(dominoNumber): select the tile at that 1-based position, or deselect
  // it when pressed again. Ignored unless the buttons are shown and 1 <= n <= hand size.
  // Manager: hand tiles move in 0.2 s; Selected -> DisplayConnectionTargets;
  // Deselected -> DominoPositionsManager.ResetGame.
  SelectionResult OnDominoButtonClick(int dominoNumber);

  // ConnectDominoRequest(side): places the selected tile on "UP", "DOWN", "RIGHT" or "LEFT"
  // when it fits; anything else leaves the selection and the targets as they are.
  // Manager on placed: ArangeDominoes after 1 s, ResetGameAfterTurn, hide the tile buttons;
  // PlayOn -> hand over (GiveTurn after 2 s); RoundOver -> RoundCompleted;
  // MatchWon -> GameCompleted after 2 s.
  PlacementResult ConnectDominoRequest(std::string_view side);

  // The placement shared by the person and the computer: the seat in turn plays its tile at
  // `handIndex` on `arm`, which must fit (the person only while the tile buttons are shown).
  // Scores it and runs the end tests.
  PlacementResult PlaceTile(Player seat, int handIndex, Arm arm);

  // CPUDecisionOnTurn: ordinary play for the computer seat in turn.
  // Placed -> as ConnectDominoRequest; Drew -> ArangeDominoes after 1 s, then
  // checkCanPlayCPU at once (outside master mode: CPUDecisionOnTurn after 2 s; in master
  // mode PlayerTurn and, with a found move, the 2 s countdown, else CPUDecisionOnTurn after
  // 2 s); Passed -> GiveTurn after 2 s (0 s for Player2 when the stock still holds tiles,
  // see PassDelay); RoundBlocked -> RoundCompleted.
  TurnResult CPUDecisionOnTurn();

  // PlayerTurn: the scoring-move search for the seat in turn; remembers the maps and the
  // best move (by tile) in the state.
  const ScoringMove& PlayerTurn();

  // CPUDecisionOnTurnMaster: makes the remembered move with the same tile, wherever the
  // re-sorted hand now holds it. When it is gone or no longer fits the seat draws or passes:
  // Drew -> ArangeDominoes after 1 s and CPUDecisionOnTurn after 2 s.
  TurnResult CPUDecisionOnTurnMaster();

  // The person's master-mode time ran out on their turn: the winner is decided (TimeOutWinner)
  // and the match is over; no placement is accepted any more. nullopt when ignored.
  // Manager: endDueToTime, hide the tile buttons, GameCompleted after 2 s.
  std::optional<Player> PersonTimedOut();

  // ArangeDominoes' sort of every hand. The person's selection follows its tile.
  void ArangeDominoes();

  // RoundReset: every tile back to the stock side (flags and axes cleared), empty lists,
  // open values 0, no turn. Scores stay. Only after a round ended.
  bool RoundReset();

  // ResetGame: back to Idle; scores, seats and winner cleared.
  void ResetGame();

 private:
  TurnResult NoFittingTile(Player seat);
  void ClearTable();
  void CloseTurn();

  MatchState state;
};

// Delay before the GiveTurn that follows a computer seat's pass: 0 s for Player2 when it
// passes with tiles left in the stock, 2 s otherwise.
double PassDelay(Player seat, int stockSize);

}  // namespace quarzel::rules
