/*
 * Runs the master-mode clock: arming loads a time and remembers the match's turn serial, and Step
 * counts down, then gives an order at zero only if that serial still holds.
 */
#include "engine/rules/master_countdown.h"

#include "engine/rules/dominoes_match.h"
#include "engine/rules/flow_delays.h"

namespace quarzel::rules {

void MasterCountdown::ArmForPerson(float playerTimeOut, const DominoesMatch& match) {
  isTimerRunning = true;
  timer = playerTimeOut;
  isPlayer = true;
  armedTurn = match.State().turnSerial;
}

void MasterCountdown::ArmForComputerMove(const DominoesMatch& match) {
  isTimerRunning = true;
  timer = static_cast<float>(FlowDelays::MasterComputerMoveCountdown);
  isPlayer = false;
  armedTurn = match.State().turnSerial;
}

void MasterCountdown::Stop() {
  isTimerRunning = false;
  armedTurn.reset();
}

CountdownExpiry MasterCountdown::Step(float gameDeltaSeconds, bool masterMode, float playerTimeOut,
                                      const DominoesMatch& match) {
  if (!masterMode || !isTimerRunning) {
    return CountdownExpiry::None;
  }
  timer -= gameDeltaSeconds;
  if (timer > 0) {
    return CountdownExpiry::None;
  }
  timer = 0;
  isTimerRunning = false;
  const MatchState& state = match.State();
  // Serial and phase must both match, so a countdown armed under serial 7 does nothing once the
  // match has moved to 8.
  const bool armedThisTurn = armedTurn && *armedTurn == state.turnSerial &&
                             state.phase == MatchPhase::Playing && state.turn.has_value();
  // Dropped before the returns below, so one arming gives at most one order.
  armedTurn.reset();
  if (!armedThisTurn) {
    return CountdownExpiry::None;
  }
  if (isPlayer) {
    return state.turn == Player::Player1 ? CountdownExpiry::PersonTimedOut : CountdownExpiry::None;
  }
  if (state.turn == Player::Player1) {
    return CountdownExpiry::None;
  }
  // Refills the time but leaves isTimerRunning false.
  timer = playerTimeOut;
  return CountdownExpiry::MakeFoundMove;
}

}  // namespace quarzel::rules
