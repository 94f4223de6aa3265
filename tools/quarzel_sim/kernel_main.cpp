// quarzel-rules-kernel: the quarzel-sim matches played on the rules alone, for the ratio
// of the simulator's speed to its rules'. Takes quarzel-sim's options (--log is ignored, and so is
// --no-feedback: there is no table).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/rules/enums.h"
#include "tools/quarzel_sim/rules_kernel.h"
#include "tools/quarzel_sim/sim_options.h"

// Plays matches 1 to options.matches in turn on one RulesKernel and adds up what the finished ones
// report, then prints a summary to stderr. A match with an error is reported and counted as an
// error, adds nothing to the other totals and does not stop the run. The exit code is the parser's
// status when no options come back, 1 when a match had an error, and 0 otherwise.
int main(int argc, char** argv) {
  int status = 0;
  const auto parsed =
      quarzel::sim::OptionsFromCommandLine(argc, argv, "quarzel-rules-kernel", status);
  if (!parsed)
    return status;
  const quarzel::sim::SimOptions& options = *parsed;
  quarzel::sim::RulesKernel kernel(options);
  int finished = 0;
  int errors = 0;
  long long rounds = 0;
  long long placements = 0;
  long long draws = 0;
  long long passes = 0;
  int wins[4] = {};
  const auto start = std::chrono::steady_clock::now();
  for (int m = 1; m <= options.matches; ++m) {
    const quarzel::sim::KernelMatch match = kernel.Play(m);
    if (!match.error.empty()) {
      ++errors;
      std::cerr << "quarzel-rules-kernel: match " << m << ": " << match.error << "\n";
      continue;
    }
    ++finished;
    rounds += match.rounds;
    placements += match.counts.placements;
    draws += match.counts.draws;
    passes += match.counts.passes;
    // Dereferencing the winner relies on a match with an empty error having one.
    ++wins[quarzel::rules::SeatIndex(*match.winner)];
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The rate counts the failed matches too, and a wall time of zero is replaced by 1e-9 to keep
  // the division finite.
  std::fprintf(stderr,
               "quarzel-rules-kernel: %d match%s (%d seats, seed %llu): %d finished, %d errors\n"
               "  rounds %lld, placements %lld, draws %lld, passes %lld\n"
               "  wins by seat: %d %d %d %d\n"
               "  matches: wall %.3f s, %.1f matches/s\n",
               options.matches, options.matches == 1 ? "" : "es", options.seats,
               static_cast<unsigned long long>(options.seed), finished, errors, rounds, placements,
               draws, passes, wins[0], wins[1], wins[2], wins[3], wall,
               options.matches / (wall > 0 ? wall : 1e-9));
  return errors > 0 ? 1 : 0;
}
