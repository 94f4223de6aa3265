/*
 * Gathers the waits that the turn flow puts between its steps, so the order of two steps scheduled
 * together rests on which value is smaller.
 */
#pragma once

namespace quarzel::rules {

// Delays of the offline match flow in seconds of game time (pausing stops game time).
struct FlowDelays {
  static constexpr double StartGameAfterScreenOpens = 3;
  static constexpr double MoveFirstDominoeAfterDeal = 1;
  static constexpr double ArangeDominoesAfterNextRoundDeal = 2;
  static constexpr double ArangeDominoesAfterOpening = 0.5;
  static constexpr double GiveTurnAfterOpening = 2;
  static constexpr double CPUDecisionOnTurnAfterHandOver = 1;
  // Loaded into the countdown's timer by ArmForComputerMove, so it runs down through Step and not
  // as a delayed call.
  static constexpr double MasterComputerMoveCountdown = 2;
  static constexpr double ArangeDominoesAfterDraw = 1;
  static constexpr double CheckAgainAfterPersonDraw = 2;
  static constexpr double CPUDecisionOnTurnAfterComputerDraw = 2;
  static constexpr double ArangeDominoesAfterPlacement = 1;
  static constexpr double GiveTurnAfterPlacement = 2;
  static constexpr double GiveTurnAfterPass = 2;
  static constexpr double GiveTurnAfterPlayer2Pass = 0;
  static constexpr double RoundResetAfterRoundCompleted = 2;
  // Must stay above RoundResetAfterRoundCompleted: both waits start together, and the table has to
  // be cleared before the deal.
  static constexpr double NextRoundAfterRoundCompleted = 3;
  static constexpr double GameCompletedAfterWin = 2;
  static constexpr double HandTilesMoveOnSelection = 0.2;
  static constexpr double HandArrangementMove = 0.3;
};

}  // namespace quarzel::rules
