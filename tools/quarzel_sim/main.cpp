/*
 * Hands the run over to RunOnlineSim for online mode, or plays the offline matches one after
 * another on a single MatchSimulator. Each offline MatchRecord is added to Totals and, when a log
 * is open, written to it as lines of text; totals and speeds go to stderr at the end. An offline
 * run exits with 2 when the log cannot be opened, 1 when a match failed or the log could not be
 * written, and 0 otherwise.
 */
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/quarzel_sim/match_simulator.h"
#include "tools/quarzel_sim/online/online_sim.h"
#include "tools/quarzel_sim/sim_options.h"
#include "tools/quarzel_sim/sim_output.h"

namespace {

using quarzel::sim::MatchRecord;

// The other mode, which takes options of its own, so that the offline help leads to it.
constexpr const char* kOnlineModeHelp =
    "Online mode:\n"
    "  --online                    Play whole online matches between two headless devices\n"
    "                              through a real quarzel-server (started on a loopback port\n"
    "                              unless --server is given) instead; its options:\n"
    "                              quarzel-sim --online --help\n";

struct Totals {
  int finished = 0;
  int errors = 0;
  long long rounds = 0;
  long long placements = 0;
  long long draws = 0;
  long long passes = 0;
  long long timeouts = 0;
  double gameSeconds = 0;
  std::array<int, 4> wins{};

  // A record with an error raises the error count and nothing else, so the play counts, game
  // seconds and wins cover finished matches alone.
  void Add(const MatchRecord& r) {
    if (!r.error.empty()) {
      ++errors;
      return;
    }
    ++finished;
    rounds += static_cast<long long>(r.rounds.size());
    placements += r.counts.placements;
    draws += r.counts.draws;
    passes += r.counts.passes;
    timeouts += r.timeout ? 1 : 0;
    gameSeconds += r.gameSeconds;
    // The winner is a name, so seats are matched by text: s = 2 is compared with "Player3" and
    // counted in wins[2].
    for (int s = 0; s < 4; ++s) {
      if (r.winner == "Player" + std::to_string(s + 1))
        ++wins[static_cast<std::size_t>(s)];
    }
  }
};

int Run(const quarzel::sim::SimOptions& options) {
  std::ofstream file;
  std::ostream* log = nullptr;
  if (!quarzel::sim::OpenLog(options.logPath, file, log))
    return 2;

  const auto setupStart = std::chrono::steady_clock::now();
  quarzel::sim::MatchSimulator simulator(options);
  // The table's art is made once at start-up; the rates are of the matches alone.
  const auto wallStart = std::chrono::steady_clock::now();
  const double setup = std::chrono::duration<double>(wallStart - setupStart).count();
  // Building the simulator already steps the harness, so the frames counted up to here are
  // subtracted from the final count.
  const std::uint64_t framesStart = simulator.Frames();
  Totals totals;
  for (int m = 1; m <= options.matches; ++m) {
    // Play seeds match m with options.seed + m - 1: with seed 7, match 3 gets seed 9, the same
    // seed as match 1 of a run started with 9.
    const MatchRecord record = simulator.Play(m);
    totals.Add(record);
    if (!record.error.empty())
      std::cerr << "quarzel-sim: match " << m << " (seed " << record.seed << "): " << record.error
                << "\n";
    if (log == nullptr)
      continue;
    // The lines of one match go out in the order events, rounds, match. The event list is empty
    // without the events option, and a match with an error is logged as well.
    for (const auto& event : record.events)
      *log << event << '\n';
    if (options.roundLines) {
      for (const auto& round : record.rounds)
        *log << quarzel::sim::RoundLine(record, round) << '\n';
    }
    *log << quarzel::sim::MatchLine(record) << '\n';
  }
  bool logFailed = false;
  // Buffered writes may not fail until they are flushed, so the stream's state is read after the
  // flush.
  if (log != nullptr) {
    log->flush();
    logFailed = !*log;
  }
  // This time includes log writing and the settling of the table after each match, which the
  // matches' own game seconds leave out.
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double frames = static_cast<double>(simulator.Frames() - framesStart);
  const double safeWall = wall > 0 ? wall : 1e-9;

  char line[512];
  std::snprintf(line, sizeof line,
                "quarzel-sim: %d match%s (%d seats, seed %llu%s): %d finished, %d errors\n"
                "  rounds %lld, placements %lld, draws %lld, passes %lld, time-outs %lld\n"
                "  wins by seat: %d %d %d %d\n"
                "  table set-up %.3f s; matches: wall %.3f s, %.1f matches/s, %.0f frames/s, "
                "%.0f game s simulated\n",
                options.matches, options.matches == 1 ? "" : "es", options.seats,
                static_cast<unsigned long long>(options.seed), options.master ? ", master" : "",
                totals.finished, totals.errors, totals.rounds, totals.placements, totals.draws,
                totals.passes, totals.timeouts, totals.wins[0], totals.wins[1], totals.wins[2],
                totals.wins[3], setup, wall, options.matches / safeWall, frames / safeWall,
                totals.gameSeconds);
  std::cerr << line;
  // Reported after the summary, so the results still reach stderr; a failed log gives exit code 1
  // even if every match finished.
  if (logFailed) {
    std::cerr << "quarzel-sim: writing the log " << options.logPath << " failed\n";
    return 1;
  }
  return totals.errors > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Looked for at any position and before the offline parser runs, because online mode parses the
  // whole argument list itself.
  for (const std::string& argument : arguments) {
    if (argument == "--online")
      return quarzel::sim::RunOnlineSim(arguments);
  }
  int status = 0;
  const auto options =
      quarzel::sim::OptionsFromCommandLine(argc, argv, "quarzel-sim", status, kOnlineModeHelp);
  return options ? Run(*options) : status;
}
