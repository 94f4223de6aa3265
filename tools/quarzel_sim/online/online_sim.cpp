/*
 * Plays online matches between two simulated devices, each on its own thread, against a given
 * server or one started here. The threads advance frame by frame through a shared barrier, whose
 * completion step decides for both when to stop. After they are joined, the two result lists are
 * compared match by match, logged and summed up on stderr. The exit code is 0 for help or a clean
 * run, 2 when the options, server or log cannot be set up, and 1 when errors were counted.
 */
#include "tools/quarzel_sim/online/online_sim.h"

#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/services/net/service_url.h"
#include "tools/quarzel_sim/online/online_sim_options.h"
#include "tools/quarzel_sim/online/server_child.h"
#include "tools/quarzel_sim/online/sim_device.h"
#include "tools/quarzel_sim/sim_output.h"

namespace quarzel::sim {

namespace {

constexpr double kFrameSeconds = 1.0 / 30.0;
// Wall seconds within which both devices must be in their first room.
constexpr double kReachSeconds = 30;

std::string ServerBinary() {
  std::error_code ec;
  // The link names the running program, so the server is looked for beside it whatever the working
  // directory: /opt/sim/quarzel-sim leads to /opt/sim/quarzel-server.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "quarzel-server").string();
}

// The event lines of one device without what is its own: the device, its clock, and the
// mark of its automatic moves (the other device sees them as any move).
std::vector<std::string> SharedPart(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // ordered_json keeps the keys in the order they were read, so the dumped texts compare equal
    // only if the remaining keys also come in the same order. Parsing throws on a line that is not
    // valid JSON.
    auto json = nlohmann::ordered_json::parse(line);
    json.erase("device");
    json.erase("t");
    json.erase("auto");
    out.push_back(json.dump());
  }
  return out;
}

}  // namespace

int RunOnlineSim(const std::vector<std::string>& arguments) {
  const OnlineParseOutcome parsed = ParseOnlineSimOptions(arguments);
  if (!parsed.help.empty()) {
    std::cout << parsed.help;
    return 0;
  }
  if (!parsed.options) {
    std::cerr << "quarzel-sim: " << parsed.error << "\nRun with --online --help for the options.\n";
    return 2;
  }
  const OnlineSimOptions options = *parsed.options;

  // Held at function scope so that a started server outlives both device threads; it stays null
  // when --server is given.
  std::unique_ptr<ServerChild> child;
  ServiceUrl url;
  if (options.server.empty()) {
    child = std::make_unique<ServerChild>(ServerBinary());
    if (!child->Started()) {
      std::cerr << "quarzel-sim: " << child->Error() << "\n";
      return 2;
    }
    url.secure = false;
    url.host = "127.0.0.1";
    url.port = child->Port();
  } else {
    const ServiceUrlParse parse = ParseServiceUrl(options.server);
    if (!parse.url) {
      std::cerr << "quarzel-sim: --server: " << parse.error << "\n";
      return 2;
    }
    url = *parse.url;
  }

  std::ofstream file;
  std::ostream* log = nullptr;
  if (!OpenLog(options.logPath, file, log))
    return 2;

  std::array<DeviceSignals, 2> signals;
  std::array<std::vector<DeviceMatch>, 2> results;
  std::array<std::string, 2> faults;
  std::array<std::atomic<bool>, 2> done{};
  // Plain bools are enough here: the barrier's completion writes them while both threads wait, and
  // they are read after the release or after the joins.
  bool stop = false;
  bool unreachable = false;
  const auto wallStart = std::chrono::steady_clock::now();
  // Both devices step their frames together; the completion decides, while both wait,
  // whether to go on.
  std::barrier sync(2, [&]() noexcept {
    const bool bothDone = done[0] && done[1];
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // A bound in real time for the whole run: 3 matches of at most 600 game seconds at speed 10
    // get 3 * (600 / 10 + 120) = 540 seconds.
    const double wallLimit =
        static_cast<double>(options.matches) * (options.maxGameSeconds / options.speed + 120);
    // An inRoomMatch of 0 counts as not yet in a room. The limit is in wall seconds and is not
    // scaled by speed.
    unreachable =
        wall > kReachSeconds && (signals[0].inRoomMatch == 0 || signals[1].inRoomMatch == 0);
    // The faults are read without the mutex because both threads have arrived at the barrier and
    // are not writing.
    stop = bothDone || !faults[0].empty() || !faults[1].empty() || wall > wallLimit || unreachable;
  });
  std::mutex faultMutex;
  const auto runDevice = [&](int index) {
    // Each device is built and destroyed on its own thread, and gets its own signals first and the
    // other device's second.
    SimDevice device(index, options, url, signals[static_cast<std::size_t>(index)],
                     signals[static_cast<std::size_t>(1 - index)]);
    // Speed shortens the pause, not the frame passed to the device: at speed 10 a frame of 1/30 s
    // is followed by a sleep of about 3.3 ms.
    const auto pause = std::chrono::duration<double>(kFrameSeconds / options.speed);
    while (true) {
      device.Frame(kFrameSeconds);
      // The done flag and any fault must be stored before arriving at the barrier, since the
      // completion step decides from them. A device that is done keeps running frames until the
      // other is done too or the run is stopped.
      done[static_cast<std::size_t>(index)] = device.Done();
      if (!device.Fault().empty()) {
        std::lock_guard lock(faultMutex);
        faults[static_cast<std::size_t>(index)] = device.Fault();
      }
      std::this_thread::sleep_for(pause);
      sync.arrive_and_wait();
      // Both threads see the same decision and leave after the same frame; if one left alone, the
      // other would wait at the barrier for good.
      if (stop)
        break;
    }
    results[static_cast<std::size_t>(index)] = device.TakeFinished();
  };
  std::thread a(runDevice, 0);
  std::thread b(runDevice, 1);
  a.join();
  b.join();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  int errors = 0;
  int finishedCount = 0;
  long long rounds = 0, placements = 0, draws = 0, passes = 0, automatic = 0;
  double gameSeconds = 0;
  std::array<int, 2> wins{};
  for (int k = 0; k < 2; ++k) {
    if (!faults[static_cast<std::size_t>(k)].empty()) {
      std::cerr << "quarzel-sim: device " << static_cast<char>('A' + k) << ": "
                << faults[static_cast<std::size_t>(k)] << "\n";
      ++errors;
    }
  }
  if (unreachable) {
    std::cerr << "quarzel-sim: the devices did not get into a room of the room service at "
              << (options.server.empty() ? std::string("the started server") : options.server)
              << " within " << kReachSeconds << " s\n";
    ++errors;
  }
  // Only matches that both devices finished can be compared: lists of 5 and 4 give 4. A shortfall
  // is an error of its own only when no fault or failed connection has been counted already.
  const std::size_t played = std::min(results[0].size(), results[1].size());
  if (played < static_cast<std::size_t>(options.matches) && errors == 0) {
    std::cerr << "quarzel-sim: only " << played << " of " << options.matches
              << " matches finished\n";
    ++errors;
  }
  for (std::size_t m = 0; m < played; ++m) {
    const DeviceMatch& da = results[0][m];
    const DeviceMatch& db = results[1][m];
    // m starts at 0 here, so the first match has the base seed itself; with seed 100 the third
    // match shows 102.
    const std::uint64_t seed = options.seed + m;
    // One error is kept per match: device A's own, then device B's, then a differing winner, then
    // differing play-by-play.
    std::string error = da.error.empty() ? db.error : da.error;
    if (error.empty() && da.winner != db.winner)
      error = "the devices disagree on the winner (" + da.winner + " / " + db.winner + ")";
    if (error.empty() && options.events && SharedPart(da.events) != SharedPart(db.events))
      error = "the two devices' play-by-play differ";
    if (log != nullptr) {
      for (const auto& line : da.events)
        *log << line << '\n';
      for (const auto& line : db.events)
        *log << line << '\n';
      // The shared figures come from device A. Automatic moves are added over both devices, while
      // coins and seats are pairs in the order A, B. The line is written before the error check
      // below, so a failed match is logged with its error.
      nlohmann::ordered_json line;
      line["match"] = m + 1;
      line["seed"] = seed;
      line["winner"] = da.winner;
      line["scores"] = da.scores;
      line["rounds"] = da.rounds;
      line["placements"] = da.placements;
      line["draws"] = da.draws;
      line["passes"] = da.passes;
      line["automaticMoves"] = da.automaticMoves + db.automaticMoves;
      line["coins"] = {da.coinsAfter, db.coinsAfter};
      line["deviceSeats"] = {da.seat, db.seat};
      line["gameSeconds"] = std::round(da.gameSeconds * 1000) / 1000;
      if (!error.empty())
        line["error"] = error;
      *log << line.dump() << '\n';
    }
    if (!error.empty()) {
      std::cerr << "quarzel-sim: match " << m + 1 << " (seed " << seed << "): " << error << "\n";
      ++errors;
      continue;
    }
    ++finishedCount;
    rounds += da.rounds;
    placements += da.placements;
    draws += da.draws;
    passes += da.passes;
    automatic += da.automaticMoves + db.automaticMoves;
    gameSeconds += da.gameSeconds;
    // Wins are counted by the winner's seat name, not by device; any other name adds to neither
    // count.
    if (da.winner == "PLAYER1")
      ++wins[0];
    else if (da.winner == "PLAYER2")
      ++wins[1];
  }
  if (log != nullptr)
    log->flush();
  char line[512];
  // The time per match divides by at least 1, so a run in which no match was played still prints a
  // number.
  std::snprintf(line, sizeof line,
                "quarzel-sim --online: %d match%s (seed %llu): %d finished, %d errors\n"
                "  rounds %lld, placements %lld, draws %lld, passes %lld, automatic moves %lld\n"
                "  wins by seat: %d %d\n"
                "  wall %.3f s, %.2f s per match, %.0f game s simulated at speed %.0f\n",
                options.matches, options.matches == 1 ? "" : "es",
                static_cast<unsigned long long>(options.seed), finishedCount, errors, rounds,
                placements, draws, passes, automatic, wins[0], wins[1], wall,
                wall / static_cast<double>(std::max<std::size_t>(1, played)), gameSeconds,
                options.speed);
  std::cerr << line;
  return errors > 0 ? 1 : 0;
}

}  // namespace quarzel::sim
