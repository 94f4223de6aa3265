/*
 * Plays a complete match by calling rules::DominoesMatch in plain nested loops, where the outcome
 * of one call decides the next. The outer loop takes a deal and its opening, the middle one hands
 * out turns, and the inner one repeats for a seat that drew. PersonPlayer chooses for seat 1 and
 * CPUDecisionOnTurn plays the other seats. Failures come back in KernelMatch::error.
 */
#include "tools/quarzel_sim/rules_kernel.h"

#include "engine/rules/dominoes_match.h"
#include "platform/engine/random_source.h"

namespace quarzel::sim {

namespace {

// More turns than any round can have: a flow that keeps going is a fault.
constexpr int kMaxSteps = 100000;

}  // namespace

KernelMatch RulesKernel::Play(int index) {
  KernelMatch result;
  if (options.master) {
    result.error = "the rules kernel plays no master-mode matches";
    return result;
  }
  // Match 1 uses the seed itself: with seed 7, match 3 uses 9.
  const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(index - 1);
  // The table draws from the engine's source, seeded the same way for each match.
  RandomSource random(seed);
  // Reseeding here makes seat 1's choices independent of the matches played before this one.
  person.Seed(seed);
  // A request for 0 to 6 goes to the source as Range(0, 7).
  const rules::RandomRange range = [&random](int low, int high) {
    return random.Range(low, high + 1);
  };

  rules::DominoesMatch match;
  if (!match.StartGame(options.seats, options.winningPoints, range)) {
    result.error = "the match did not start";
    return result;
  }
  result.rounds = 1;
  auto nextRound = [&] {
    ++result.rounds;
    return match.StartGameOnRoundComplete(range);
  };

  bool over = false;
  // The turn loop below advances the same counter, so the bound covers the turns of all rounds
  // together and also repeated deals without a double.
  for (int step = 0; step < kMaxSteps && !over; ++step) {
    // A deal: the opening double goes down and the hands are sorted before the first turn.
    const rules::OpeningResult opening = match.MoveFirstDominoe();
    match.ArangeDominoes();
    if (opening.kind == rules::OpeningKind::NoDouble) {
      if (!nextRound()) {
        result.error = "the next round did not start";
        break;
      }
      continue;
    }
    if (opening.kind != rules::OpeningKind::Opened) {
      result.error = "the round did not open";
      break;
    }
    bool roundOver = false;
    while (!roundOver && step++ < kMaxSteps) {
      const std::optional<rules::Player> seat = match.GiveTurn();
      if (!seat) {
        result.error = "no seat got the turn";
        // Ends the outer loop and also keeps the check below from starting another round.
        over = true;
        break;
      }
      // The seat's steps until it places, passes or the round is blocked.
      for (;;) {
        rules::TurnResult turn;
        if (*seat == rules::Player::Player1) {
          turn = match.CheckIfPlayer1NeedsDominoe();
          if (turn.step == rules::TurnStep::ChooseTile) {
            const auto move = person.Choose(match.State());
            if (!move) {
              result.error = "seat 1's tile buttons were shown with no tile that fits";
              return result;
            }
            // The choice counts tiles from 0 and the buttons from 1, so handIndex 0 presses button
            // 1. The click must come before the request that names the arm.
            match.OnDominoButtonClick(move->handIndex + 1);
            turn.placement = match.ConnectDominoRequest(rules::ToName(move->arm));
            if (!turn.placement.placed) {
              result.error = "seat 1 pressed a fitting tile and its target but nothing was placed";
              return result;
            }
            // Lets seat 1's placement share the handling of the other seats' below.
            turn.step = rules::TurnStep::Placed;
          }
        } else {
          turn = match.CPUDecisionOnTurn();
        }
        if (turn.step == rules::TurnStep::Drew) {
          ++result.counts.draws;
          // The same seat is asked again after a draw, with its hand sorted first because a move
          // names a tile by its position.
          match.ArangeDominoes();
          continue;
        }
        if (turn.step == rules::TurnStep::Passed) {
          ++result.counts.passes;
        } else if (turn.step == rules::TurnStep::RoundBlocked) {
          roundOver = true;
        } else if (turn.step == rules::TurnStep::Placed) {
          ++result.counts.placements;
          match.ArangeDominoes();
          if (turn.placement.end == rules::PlacementEnd::RoundOver)
            roundOver = true;
          if (turn.placement.end == rules::PlacementEnd::MatchWon) {
            roundOver = true;
            over = true;
          }
        } else {
          result.error = "a turn step was ignored";
          return result;
        }
        break;
      }
    }
    // When the step bound ends the turn loop, roundOver is still false, so no round is added and
    // the match is reported as unfinished.
    if (!over && roundOver && !nextRound()) {
      result.error = "the next round did not start";
      break;
    }
  }
  const rules::MatchState& state = match.State();
  result.winner = state.winner;
  for (std::size_t k = 0; k < 4; ++k)
    result.scores[k] = state.points[k];
  // An earlier, more specific error is kept.
  if (result.error.empty() && !state.winner)
    result.error = "the match did not finish";
  return result;
}

}  // namespace quarzel::sim
