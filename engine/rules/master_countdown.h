#pragma once

#include <cstdint>
#include <optional>

namespace quarzel::rules {

class DominoesMatch;

// What the countdown asks the manager to do when it runs out.
enum class CountdownExpiry {
  None,
  PersonTimedOut,  // DominoesMatch::PersonTimedOut, endDueToTime, GameCompleted after 2 s
  MakeFoundMove,   // DominoesMatch::CPUDecisionOnTurnMaster
};

// The master-mode turn countdown, stepped once per frame with the frame's game time (a
// paused match steps it with 0). It acts only when it runs out in the same turn that armed
// it: the person's turn time armed at the hand-over, or the 2 s wait before a computer's
// found scoring move. Anything else that merely sets it running (`isTimerRunning = true` when
// the hand arrangement completes) lets it count but never makes a move or a result, and
// neither does a countdown left over from a round that ended, a decided match or a reset.
class MasterCountdown {
 public:
  // Remaining seconds.
  float timer = 10;
  bool isTimerRunning = true;
  // The countdown belongs to the person's turn.
  bool isPlayer = false;

  // Hand-over to the person (after the turn check): timer = playerTimeOut, running.
  void ArmForPerson(float playerTimeOut, const DominoesMatch& match);
  // A computer seat with a found scoring move: timer = 2, running, isPlayer = false.
  void ArmForComputerMove(const DominoesMatch& match);
  // Stops it and drops its arming (hand-over to a computer seat, the person's draw, after a
  // computer draw in master mode).
  void Stop();
  // timer = playerTimeOut without arming (the person's draw and placement).
  void SetTimer(float playerTimeOut) { timer = playerTimeOut; }
  // The value the manager sets each time it becomes active.
  void OnManagerActivated() { timer = 100000; }

  // One frame. Outside master mode, or while not running, nothing happens.
  CountdownExpiry Step(float gameDeltaSeconds, bool masterMode, float playerTimeOut,
                       const DominoesMatch& match);

 private:
  std::optional<std::uint64_t> armedTurn;
};

}  // namespace quarzel::rules
