#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct SimRun {
  int exitCode = -1;
  std::vector<Json> lines;
  std::string err;
};

SimRun RunSim(const std::string& arguments, const std::string& name) {
  const fs::path log = fs::temp_directory_path() /
                       ("quarzel-sim-online-" + std::to_string(getpid()) + "-" + name + ".jsonl");
  const fs::path err = log.string() + ".err";
  const std::string command = std::string(QUARZEL_SIM_BINARY) + " --online " + arguments +
                              " --log " + log.string() + " 2>" + err.string();
  SimRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line))
    run.lines.push_back(Json::parse(line));
  std::ifstream errIn(err);
  while (std::getline(errIn, line))
    run.err += line + "\n";
  fs::remove(log);
  fs::remove(err);
  return run;
}

// A device's line without what is its own: the device, its clock, the mark of its own
// automatic moves.
Json SharedPart(Json line) {
  line.erase("device");
  line.erase("t");
  line.erase("auto");
  return line;
}

// Per match: each device's event lines as written, and the match line.
struct Match {
  std::map<std::string, std::vector<Json>> events;
  Json summary;
  std::vector<Json> Shared(const std::string& device) const {
    std::vector<Json> out;
    for (const Json& line : events.at(device))
      out.push_back(SharedPart(line));
    return out;
  }
  // The device that held `seat` ("A" or "B").
  std::string DeviceOf(const std::string& seat) const {
    return summary.at("deviceSeats").at(0) == seat ? "A" : "B";
  }
};

std::vector<Match> Matches(const SimRun& run) {
  std::vector<Match> out(1);
  for (const Json& line : run.lines) {
    if (!line.contains("ev")) {
      out.back().summary = line;
      out.emplace_back();
      continue;
    }
    out.back().events[line.at("device")].push_back(line);
  }
  out.pop_back();
  return out;
}

TEST(OnlineSim, WholeMatchesAgreeOnBothDevicesTakeTheFeeOnceAndPayTheWinnerBoth) {
  const int fee = 25;
  const SimRun run = RunSim("--matches 2 --seed 4 --events --entry-fee 25 --speed 60", "agree");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto matches = Matches(run);
  ASSERT_EQ(matches.size(), 2U);
  std::map<std::string, int> coins{{"A", 1000}, {"B", 1000}};
  for (std::size_t m = 0; m < matches.size(); ++m) {
    SCOPED_TRACE("match " + std::to_string(m + 1));
    const Match& match = matches[m];
    ASSERT_EQ(match.events.size(), 2U);
    const auto a = match.Shared("A");
    EXPECT_EQ(a, match.Shared("B"));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front().at("ev"), "match_start");
    EXPECT_EQ(a.back().at("ev"), "match_end");
    EXPECT_EQ(a.back().at("winner"), match.summary.at("winner"));
    const std::string winner = match.summary.at("winner");
    const auto scores = match.summary.at("scores");
    EXPECT_GE(scores[winner == "PLAYER1" ? 0 : 1].get<int>(), 50);
    // Each paid the fee; the winner took both.
    const std::string won = match.DeviceOf(winner);
    const std::string lost = won == "A" ? "B" : "A";
    coins[won] += fee;
    coins[lost] -= fee;
    EXPECT_EQ(match.summary.at("coins"), Json::array({coins["A"], coins["B"]}));
  }
}

// Each line carries the device's game time from its entering the room, and every match opens
// with its start line, as the offline log does.
TEST(OnlineSim, EachDevicesLinesRunOnItsClockFromTheMatchStart) {
  const SimRun run =
      RunSim("--matches 2 --seed 6 --events --winning-points 100 --speed 60", "clock");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto matches = Matches(run);
  ASSERT_EQ(matches.size(), 2U);
  for (std::size_t m = 0; m < matches.size(); ++m) {
    for (const auto& [device, lines] : matches[m].events) {
      SCOPED_TRACE("match " + std::to_string(m + 1) + ", device " + device);
      ASSERT_FALSE(lines.empty());
      const Json& start = lines.front();
      EXPECT_EQ(start.at("ev"), "match_start");
      EXPECT_EQ(start.at("match"), m + 1);
      EXPECT_EQ(start.at("seats"), 2);
      EXPECT_EQ(start.at("winningPoints"), 100);
      EXPECT_EQ(start.at("t"), 0.0);
      double last = 0;
      for (const Json& line : lines) {
        ASSERT_TRUE(line.contains("t")) << line.dump();
        EXPECT_GE(line.at("t").get<double>(), last) << line.dump();
        last = line.at("t");
      }
      // Counted from this match's start, not the device's first.
      const double gameSeconds = matches[m].summary.at("gameSeconds");
      EXPECT_LE(last, gameSeconds + 5);
      EXPECT_GT(last, gameSeconds / 2);
    }
  }
}

TEST(OnlineSim, SeededRunsWithTheCountdownAreReproducibleAndMarkItsMoves) {
  const std::string args =
      "--matches 1 --seed 12 --events --countdown --turn-time 2 --person "
      "best-score --speed 60";
  const SimRun first = RunSim(args, "first");
  const SimRun second = RunSim(args, "second");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const auto a = Matches(first);
  const auto b = Matches(second);
  ASSERT_EQ(a.size(), 1U);
  ASSERT_EQ(b.size(), 1U);
  // The clocks follow the network's timing; the play does not.
  const auto withoutClock = [](const Match& match, const std::string& device) {
    std::vector<Json> out;
    for (Json line : match.events.at(device)) {
      line.erase("t");
      out.push_back(line);
    }
    return out;
  };
  for (const std::string device : {"A", "B"})
    EXPECT_EQ(withoutClock(a[0], device), withoutClock(b[0], device)) << device;
  EXPECT_EQ(a[0].Shared("A"), a[0].Shared("B"));

  // An automatic move is marked by the device whose seat's countdown made it, and comes the
  // turn time or later after its turn began.
  int marked = 0;
  for (const auto& [device, lines] : a[0].events) {
    std::optional<double> turnAt;
    for (const Json& line : lines) {
      if (line.at("ev") == "turn")
        turnAt = line.at("t").get<double>();
      if (!line.contains("auto"))
        continue;
      SCOPED_TRACE(device + ": " + line.dump());
      ++marked;
      EXPECT_EQ(line.at("ev"), "place");
      EXPECT_EQ(a[0].DeviceOf(line.at("seat")), device);
      ASSERT_TRUE(turnAt.has_value());
      EXPECT_GE(line.at("t").get<double>() - *turnAt, 2.0 - 1e-6);
    }
  }
  EXPECT_GT(marked, 0);
  EXPECT_EQ(a[0].summary.at("automaticMoves"), marked);
}

// A winner's prize lets the loser of a match run out: with a fee of the whole wallet, the
// second match cannot be paid for, and the run stops with why; its time per match is of the
// one match played.
TEST(OnlineSim, ARunStopsClearlyWhenASeatCannotPayAndTimesTheMatchesPlayed) {
  const SimRun run = RunSim("--matches 3 --seed 4 --entry-fee 1000 --speed 60", "broke");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const auto matches = Matches(run);
  ASSERT_EQ(matches.size(), 1U) << run.err;
  const Json& coins = matches[0].summary.at("coins");
  EXPECT_EQ(coins[0].get<int>() + coins[1].get<int>(), 2000);
  EXPECT_TRUE(coins[0] == 0 || coins[1] == 0) << coins.dump();
  EXPECT_NE(run.err.find("enough Coins (0 coins, entry fee 1000, match 2)"), std::string::npos)
      << run.err;
  double wall = 0, perMatch = 0;
  const auto at = run.err.find("  wall ");
  ASSERT_NE(at, std::string::npos) << run.err;
  ASSERT_EQ(std::sscanf(run.err.c_str() + at, "  wall %lf s, %lf s per match", &wall, &perMatch), 2)
      << run.err;
  EXPECT_NEAR(perMatch, wall, 0.006) << "one match was played";
}

TEST(OnlineSim, BadOptionsAreRefusedWithAClearMessage) {
  struct Case {
    const char* args;
    const char* mentions;
  };
  const Case cases[] = {
      {"--matches 0", "--matches"},
      {"--server not-a-url", "--server"},
      // Faster, the room service would cut a device off for flooding it.
      {"--speed 150", "--speed"},
      {"--speed 0", "--speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const SimRun run = RunSim(c.args, "bad");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    EXPECT_TRUE(run.lines.empty());
  }
}

}  // namespace
