// Whole simulated matches on the real offline table, per second of wall time.
#include <benchmark/benchmark.h>

#include "tools/quarzel_sim/match_simulator.h"
#include "tools/quarzel_sim/rules_kernel.h"

namespace {

// Times one whole match per iteration. The index grows with each one, so successive iterations
// play different seeds.
void BM_WholeMatch(benchmark::State& state) {
  quarzel::sim::SimOptions options;
  options.seats = static_cast<int>(state.range(0));
  options.master = state.range(1) != 0;
  options.seed = 7;
  // Built once, outside the timed loop, so its set-up is not part of the result.
  quarzel::sim::MatchSimulator simulator(options);
  int index = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    // Frames() is a running total, so the difference gives this match's share.
    const std::uint64_t before = simulator.Frames();
    auto record = simulator.Play(++index);
    frames += simulator.Frames() - before;
    if (!record.error.empty()) {
      state.SkipWithError(record.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(record);
  }
  // kIsRate divides the total by the measured time.
  state.counters["matches/s"] =
      benchmark::Counter(static_cast<double>(index), benchmark::Counter::kIsRate);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The same matches on the rules alone, for the ratio of the table's cost to its rules'.
void BM_RulesKernel(benchmark::State& state) {
  // Master mode stays off because the kernel answers it with an error. The seed equals the one
  // above, so match k is the same in both benchmarks.
  quarzel::sim::SimOptions options;
  options.seats = static_cast<int>(state.range(0));
  options.seed = 7;
  quarzel::sim::RulesKernel kernel(options);
  int index = 0;
  for (auto _ : state) {
    auto match = kernel.Play(++index);
    if (!match.error.empty()) {
      state.SkipWithError(match.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(match);
  }
  state.counters["matches/s"] =
      benchmark::Counter(static_cast<double>(index), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RulesKernel)->ArgNames({"seats"})->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The second argument switches master mode: {4, 1} is four seats with it on.
BENCHMARK(BM_WholeMatch)
    ->ArgNames({"seats", "master"})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
