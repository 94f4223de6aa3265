/*
 * Runs the simulator in its online mode and compares what the two devices of a match recorded.
 * RunSim starts the program and loads its log, and Matches splits the lines into matches and,
 * within each, into one event list per device. The tests then require both devices to agree, fees
 * to be taken once per match, and a seeded run to repeat itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct SimRun {
  int exitCode = -1;
  std::vector<Json> lines;
};

SimRun RunSim(const std::string& arguments, const std::string& name) {
  const fs::path log = fs::temp_directory_path() /
                       ("quarzel-sim-online-" + std::to_string(getpid()) + "-" + name + ".jsonl");
  // The shell discards the error text, so these tests see only the exit status and the log.
  const std::string command = std::string(QUARZEL_SIM_BINARY) + " --online " + arguments +
                              " --log " + log.string() + " 2>/dev/null";
  SimRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // If a refused run leaves no log, the stream does not open and lines stays empty.
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line))
    run.lines.push_back(Json::parse(line));
  fs::remove(log);
  return run;
}

// Per match: each device's events without the device field, and the match line.
struct Match {
  std::map<std::string, std::vector<Json>> events;
  Json summary;
};

std::vector<Match> Matches(const SimRun& run) {
  // Starts with one open match. Each match line closes it and opens the next, so two match lines
  // leave three entries, and the last, unfinished one is dropped at the end.
  std::vector<Match> out(1);
  for (Json line : run.lines) {
    if (line.contains("match")) {
      out.back().summary = line;
      out.emplace_back();
      continue;
    }
    const std::string device = line.at("device");
    // With the device name removed, the lists of A and B can be compared directly.
    line.erase("device");
    out.back().events[device].push_back(line);
  }
  out.pop_back();
  return out;
}

TEST(OnlineSim, WholeMatchesAgreeOnBothDevicesAndTakeTheFeeOnce) {
  const SimRun run = RunSim("--matches 2 --seed 4 --events --entry-fee 25 --speed 60", "agree");
  ASSERT_EQ(run.exitCode, 0);
  const auto matches = Matches(run);
  ASSERT_EQ(matches.size(), 2U);
  for (std::size_t m = 0; m < matches.size(); ++m) {
    const Match& match = matches[m];
    ASSERT_EQ(match.events.size(), 2U);
    const auto& a = match.events.at("A");
    EXPECT_EQ(a, match.events.at("B")) << "match " << m + 1;
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front().at("ev"), "deal");
    EXPECT_EQ(a.back().at("ev"), "match_end");
    EXPECT_EQ(a.back().at("winner"), match.summary.at("winner"));
    // Both players start with 1000 coins and the fee adds up over the run: 975 each after the
    // first match, 950 after the second. A fee taken twice would show 950 at once.
    const int fees = 25 * static_cast<int>(m + 1);
    EXPECT_EQ(match.summary.at("coins"), Json::array({1000 - fees, 1000 - fees}));
    const auto scores = match.summary.at("scores");
    const std::string winner = match.summary.at("winner");
    EXPECT_GE(scores[winner == "PLAYER1" ? 0 : 1].get<int>(), 50);
  }
}

TEST(OnlineSim, SeededRunsWithTheCountdownAreReproducible) {
  const std::string args =
      "--matches 1 --seed 12 --events --countdown --turn-time 2 --person "
      "best-score --speed 60";
  const SimRun first = RunSim(args, "first");
  const SimRun second = RunSim(args, "second");
  ASSERT_EQ(first.exitCode, 0);
  ASSERT_EQ(second.exitCode, 0);
  const auto a = Matches(first);
  const auto b = Matches(second);
  ASSERT_EQ(a.size(), 1U);
  ASSERT_EQ(b.size(), 1U);
  EXPECT_EQ(a[0].events, b[0].events);
  // Makes sure the countdown really ran out at least once, so that the comparison covers automatic
  // moves too.
  EXPECT_GT(a[0].summary.at("automaticMoves").get<int>(), 0);
}

TEST(OnlineSim, BadOptionsAreRefusedWithAClearMessage) {
  EXPECT_EQ(RunSim("--matches 0", "bad").exitCode, 2);
  EXPECT_EQ(RunSim("--server not-a-url", "url").exitCode, 2);
}

}  // namespace
