// Figures of the computer's search and of whole matches played through the rules alone
// (no manager, no timed calls): `quarzel_engine_rules_bench`.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/rules/computer_opponent.h"
#include "engine/rules/dominoes_match.h"

namespace quarzel::rules {
namespace {

// The returned callable keeps a reference to `engine`, so the engine must outlive it, and
// successive draws advance the caller's sequence. Both bounds are inclusive.
RandomRange Seeded(std::mt19937& engine) {
  return [&engine](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(engine);
  };
}

// A mid-round position: every arm has tiles and the hand holds `handSize` tiles.
struct Position {
  Board board;
  DominoList hand;
};

// Open values end as up 1, down 2, right 6 and left 0, and the crosswise 1-1 makes the up arm
// count double: 2 + 2 + 6 + 0 = 10. `handSize` may be at most 9, the length of the fixed list; a
// larger value would read past its end.
Position BusyPosition(int handSize) {
  const DominoSet set = MakeDominoSet();
  // The id lookup takes the dots in either order, so the halves are set again here to give the
  // tile the orientation asked for.
  const auto tile = [&](int a, int b) {
    Domino d = set[static_cast<std::size_t>(DominoIdOf(a, b))];
    d.rightDots = a;
    d.leftDots = b;
    return d;
  };
  Position p;
  p.board.PlaceCenter(tile(5, 5));
  p.board.Place(tile(5, 1), Arm::Up);
  p.board.Place(tile(1, 1), Arm::Up);
  p.board.Place(tile(5, 2), Arm::Down);
  p.board.Place(tile(5, 3), Arm::Right);
  p.board.Place(tile(3, 6), Arm::Right);
  p.board.Place(tile(5, 0), Arm::Left);
  const std::pair<int, int> hand[] = {{6, 6}, {6, 2}, {6, 1}, {4, 1}, {2, 0},
                                      {3, 3}, {4, 0}, {6, 0}, {2, 2}};
  for (int i = 0; i < handSize; ++i) {
    p.hand.push_back(tile(hand[i].first, hand[i].second));
  }
  return p;
}

void BM_ScoringSearch(benchmark::State& state) {
  const Position p = BusyPosition(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The position is built before the loop and stays out of the timing. DoNotOptimize keeps the
    // otherwise unused result from being optimised away.
    benchmark::DoNotOptimize(PlayerTurn(p.hand, p.board));
  }
}
BENCHMARK(BM_ScoringSearch)->Arg(1)->Arg(5)->Arg(9);

void BM_OrdinaryChoice(benchmark::State& state) {
  const Position p = BusyPosition(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // With 5 or 9 tiles the answer is the same, 6-1 on the up arm, so the extra tiles need not add
    // cost. With 1 tile, 6-6 goes right.
    benchmark::DoNotOptimize(ChooseOrdinaryMove(p.hand, p.board, Player::Player3));
  }
}
BENCHMARK(BM_OrdinaryChoice)->Arg(1)->Arg(5)->Arg(9);

// One whole match to 50 points: the person plays its first fitting tile, computer seats by
// their rules; args: seats, master (0/1).
int PlayMatch(int seats, bool master, std::mt19937& engine) {
  DominoesMatch match;
  const RandomRange random = Seeded(engine);
  match.StartGame(seats, 50, random);
  int placements = 0;
  // A match takes a few hundred steps; the bound only turns a flow fault into a figure of -1.
  for (int step = 0; step < 100000; ++step) {
    const MatchState& s = match.State();
    switch (s.phase) {
      case MatchPhase::Dealt:
        // `continue` goes on to the next step, where the phase is read afresh; the turn passes
        // only once an opening tile is down.
        if (match.MoveFirstDominoe().kind == OpeningKind::Opened) {
          match.GiveTurn();
        }
        continue;
      case MatchPhase::RoundOver:
        match.RoundReset();
        continue;
      case MatchPhase::BetweenRounds:
        match.StartGameOnRoundComplete(random);
        continue;
      case MatchPhase::MatchOver:
      case MatchPhase::Idle:
        return placements;
      case MatchPhase::Playing:
        break;
    }
    TurnResult result;
    if (s.turn == Player::Player1) {
      result = match.CheckIfPlayer1NeedsDominoe();
      if (result.step == TurnStep::ChooseTile) {
        const DominoList& hand = s.Hand(Player::Player1);
        for (std::size_t i = 0; i < hand.size() && !result.placement.placed; ++i) {
          for (const Arm arm : kAllArms) {
            if (s.board.Fits(hand[i], arm)) {
              // Tile buttons are numbered from 1, hand positions from 0. The click selects the
              // tile, so it has to come before the connect request.
              match.OnDominoButtonClick(static_cast<int>(i) + 1);
              result.placement = match.ConnectDominoRequest(ToName(arm));
              break;
            }
          }
        }
        result.step = TurnStep::Placed;
      }
    } else if (master && match.PlayerTurn().Found()) {
      result = match.CPUDecisionOnTurnMaster();
    } else {
      result = match.CPUDecisionOnTurn();
    }
    if (result.step == TurnStep::Placed) {
      ++placements;
      match.ArangeDominoes();
      // When a placement ends the round or match, the turn is not passed on; the phase switch
      // handles the new state at the next step. After a draw the turn stays too, so the same seat
      // acts again with its new tile.
      if (result.placement.end == PlacementEnd::PlayOn) {
        match.GiveTurn();
      }
    } else if (result.step == TurnStep::Passed) {
      match.GiveTurn();
    } else if (result.step == TurnStep::Drew) {
      match.ArangeDominoes();
    }
  }
  return -1;
}

void BM_WholeMatch(benchmark::State& state) {
  // Seeded once per run, outside the loop, so each iteration plays on from where the last left the
  // engine, and a repeated run goes through the same sequence of matches.
  std::mt19937 engine(7);
  const int seats = static_cast<int>(state.range(0));
  const bool master = state.range(1) != 0;
  std::int64_t placements = 0;
  for (auto _ : state) {
    const int played = PlayMatch(seats, master, engine);
    if (played < 0) {
      state.SkipWithError("a match did not end");
      // SkipWithError does not leave the loop by itself, so the break is needed.
      break;
    }
    placements += played;
  }
  state.counters["matches/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["placements/match"] =
      static_cast<double>(placements) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeMatch)->Args({2, 0})->Args({2, 1})->Args({4, 0})->Args({4, 1});

}  // namespace
}  // namespace quarzel::rules

BENCHMARK_MAIN();
