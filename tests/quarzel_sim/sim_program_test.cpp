/*
 * Runs the simulator binary as a child process and judges it by its exit status, its stderr text
 * and the JSON lines it logs. Tests reach it through the fixture's Run, or through RunToLog when
 * the run must succeed; the text then goes to Lines for parsing and, where needed, to OfKind to
 * keep one kind of line. The checks compare logs byte for byte, add up counts between kinds of
 * line, or replay events on a small model of the table. The fixture's folder holds the captured
 * stderr and the logs, so it must exist before a run and goes after each test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Result {
  // Stays -1 when the command could not be started or did not exit normally, so it can't be
  // mistaken for one of the program's own codes, such as 0, 1 or 2.
  int status = -1;
  std::string out;
  std::string err;
};

struct SimProgramTest : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's logs. Tests
  // within one process reuse the path in turn.
  fs::path dir = fs::temp_directory_path() / ("quarzel-sim-test-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // The arguments are pasted into a shell command unquoted, so the shell splits them into words; a
  // path with a space in it would arrive as two arguments.
  Result Run(const std::string& arguments) {
    const fs::path errFile = dir / "stderr.txt";
    // Stderr goes to a file because popen hands back only one stream. The shell truncates that
    // file on each run, so the text read later belongs to this run alone.
    const std::string command =
        std::string(QUARZEL_SIM_BINARY) + " " + arguments + " 2>" + errFile.string();
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
      return r;
    char buffer[4096];
    // The output is read to its end before pclose; a program still writing to a closed pipe would
    // be stopped by the signal that raises.
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
      r.out += buffer;
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Read only after pclose has waited for the command, when the stderr file is complete.
    r.err = Read(errFile);
    return r;
  }

  // A file that can't be opened reads as an empty string, not as an error, which is why tests that
  // compare two logs also check that one isn't empty.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A blank or malformed line makes the parser throw and so fails the test. The newline that ends
  // the last line adds no extra entry.
  static std::vector<Json> Lines(const std::string& text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines.push_back(Json::parse(line));
    return lines;
  }

  // Order is kept. A line without "ev" throws instead of being skipped.
  static std::vector<Json> OfKind(const std::vector<Json>& lines, const std::string& ev) {
    std::vector<Json> out;
    for (const Json& line : lines) {
      if (line.at("ev") == ev)
        out.push_back(line);
    }
    return out;
  }

  // Runs with a log file and returns its text; the run must succeed.
  std::string RunToLog(const std::string& arguments, const std::string& name = "m.jsonl") {
    // Two runs within one test need different names if both files are to stay, though the text is
    // returned at once and no longer depends on the file.
    const fs::path log = dir / name;
    const Result r = Run(arguments + " --log " + log.string());
    EXPECT_EQ(r.status, 0) << r.err;
    return Read(log);
  }
};

// Turns a seat name into a zero-based index by its last character: "Player3" gives '3' - '1' = 2.
// It holds for one-digit seats only, and a null winner throws, so callers check for a string
// first.
int SeatIndex(const Json& winner) {
  const std::string name = winner.get<std::string>();
  return name.back() - '1';
}

// Every match finished with one line, a winner holding at least the winning points, and
// only the seats at the table scoring.
void ExpectFinishedMatches(const std::vector<Json>& matches, int count, int seats, int winning) {
  // A failed ASSERT leaves only this helper, not the test that called it. It stands first because
  // the loop indexes up to count.
  ASSERT_EQ(static_cast<int>(matches.size()), count);
  for (int m = 0; m < count; ++m) {
    const Json& line = matches[static_cast<std::size_t>(m)];
    SCOPED_TRACE(line.dump());
    EXPECT_EQ(line.at("match"), m + 1);
    EXPECT_EQ(line.at("seats"), seats);
    ASSERT_TRUE(line.at("winner").is_string());
    // The range is checked before the index is used on the scores, so an unexpected name fails
    // here with a clear message.
    const int w = SeatIndex(line.at("winner"));
    ASSERT_GE(w, 0);
    ASSERT_LT(w, seats);
    EXPECT_FALSE(line.at("timeout").get<bool>());
    EXPECT_GE(line.at("scores").at(w).get<int>(), winning);
    // The scores have four entries whatever the number of seats; with 2 seats, entries 2 and 3
    // must be 0.
    for (int s = seats; s < 4; ++s)
      EXPECT_EQ(line.at("scores").at(s), 0);
    EXPECT_GE(line.at("rounds").get<int>(), 1);
    EXPECT_GT(line.at("placements").get<int>(), 0);
    EXPECT_GT(line.at("gameSeconds").get<double>(), 0);
  }
}

TEST_F(SimProgramTest, EveryMatchHasAWinnerAtTheWinningPointsAndTheSummaryHasFigures) {
  const fs::path log = dir / "m.jsonl";
  const Result r = Run("--seats 4 --matches 6 --seed 7 --log " + log.string());
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectFinishedMatches(Lines(Read(log)), 6, 4, 50);
  // The summary is looked for on stderr, apart from the log lines.
  for (const char* figure : {"6 matches", "matches/s", "frames/s", "wall"})
    EXPECT_NE(r.err.find(figure), std::string::npos) << figure << " missing in\n" << r.err;
}

TEST_F(SimProgramTest, SameCommandGivesTheSameBytesAndAnotherSeedAnotherLog) {
  const std::string args = "--seats 4 --matches 4 --seed 7 --round-lines";
  const std::string first = RunToLog(args, "a.jsonl");
  const std::string second = RunToLog(args, "b.jsonl");
  // Two missing logs would both read as empty and compare equal, so this keeps the next check from
  // passing on nothing.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  const std::string other = RunToLog("--seats 4 --matches 4 --seed 8 --round-lines", "c.jsonl");
  EXPECT_NE(first, other);
}

TEST_F(SimProgramTest, AMatchOfALongRunReplaysAloneFromItsSeed) {
  auto matches = OfKind(Lines(RunToLog("--seats 3 --matches 3 --seed 40", "run.jsonl")), "match");
  ASSERT_EQ(matches.size(), 3U);
  Json third = matches[2];
  // Match n of a run plays with the run's seed plus n - 1, so the third match from seed 40 has 40
  // + 2 = 42.
  ASSERT_EQ(third.at("seed"), 42);
  auto alone = OfKind(Lines(RunToLog("--seats 3 --matches 1 --seed 42", "one.jsonl")), "match");
  ASSERT_EQ(alone.size(), 1U);
  // The match number is the one field that must differ, 3 in the long run and 1 alone; everything
  // else has to be equal.
  third.erase("match");
  alone[0].erase("match");
  EXPECT_EQ(third, alone[0]);
}

// The round lines must account for all 28 tiles and every draw, and add up to the match
// line: a miscounted placement, draw or round shows here.
TEST_F(SimProgramTest, RoundLinesAccountForEveryTileAndAddUpToTheMatch) {
  for (int seats : {2, 3, 4}) {
    SCOPED_TRACE(seats);
    const auto lines =
        Lines(RunToLog("--matches 3 --seed 11 --round-lines --seats " + std::to_string(seats)));
    // These totals gather over the round lines until the match line that closes them, which
    // compares and then clears them. The order of lines in the log therefore matters.
    int placements = 0;
    int draws = 0;
    int passes = 0;
    int rounds = 0;
    int blocked = 0;
    for (const Json& line : lines) {
      SCOPED_TRACE(line.dump());
      if (line.at("ev") == "round") {
        ++rounds;
        int inHands = 0;
        for (int s = 0; s < 4; ++s) {
          const int held = line.at("handsLeft").at(s);
          inHands += held;
          if (s >= seats) {
            EXPECT_EQ(held, 0);
          }
        }
        // The opening tile isn't counted in "placements", so it is added as one tile of its own. A
        // null opener means that no tile was laid to open.
        const int opened = line.at("opener").is_null() ? 0 : 1;
        const std::string reason = line.at("reason");
        if (reason == "no_double") {
          EXPECT_EQ(opened, 0);
          EXPECT_EQ(line.at("placements"), 0);
        }
        if (reason == "empty_hand") {
          bool someoneOut = false;
          for (int s = 0; s < seats; ++s)
            someoneOut = someoneOut || line.at("handsLeft").at(s) == 0;
          EXPECT_TRUE(someoneOut);
        }
        blocked += reason == "blocked" ? 1 : 0;
        // Each tile is in one place at the round's end. For example, 1 opening tile, 14
        // placements, 0 in stock and 13 in hands make 28.
        EXPECT_EQ(
            opened + line.at("placements").get<int>() + line.at("stockLeft").get<int>() + inHands,
            28);
        // Tiles leave the stock only by draws: 14 at the deal and 9 left must mean 5 draws.
        EXPECT_EQ(line.at("draws").get<int>(),
                  line.at("stockAtDeal").get<int>() - line.at("stockLeft").get<int>());
        placements += line.at("placements").get<int>();
        draws += line.at("draws").get<int>();
        passes += line.at("passes").get<int>();
      } else {
        EXPECT_EQ(line.at("rounds"), rounds);
        EXPECT_EQ(line.at("placements"), placements);
        EXPECT_EQ(line.at("draws"), draws);
        EXPECT_EQ(line.at("passes"), passes);
        EXPECT_EQ(line.at("blockedRounds"), blocked);
        placements = draws = passes = rounds = blocked = 0;
      }
    }
  }
}

// Replays the play-by-play lines on a model of hands and stock: every draw must take the
// stock's first tile, every placement a tile of the placing seat's hand, and the points of
// the lines must add up to the scores of the match line.
TEST_F(SimProgramTest, EventLinesReplayOntoTheDealAndAddUpToTheMatch) {
  for (const char* args : {"--seats 4", "--seats 2 --master"}) {
    SCOPED_TRACE(args);
    const auto lines =
        Lines(RunToLog(std::string(args) + " --matches 3 --seed 21 --events", "events.jsonl"));
    std::vector<std::vector<Json>> hands;
    std::vector<Json> stock;
    // Running scores over the whole match. A new deal replaces hands and stock but leaves these
    // alone; only open and place lines add to them.
    std::array<int, 4> points{};
    int places = 0, draws = 0, passes = 0;
    double lastT = 0;
    std::string endWinner;
    for (const Json& line : lines) {
      SCOPED_TRACE(line.dump());
      const std::string ev = line.at("ev");
      // Handled before the clock is read, because the steps below ask for "t" and this line closes
      // a match that has already been replayed.
      if (ev == "match") {
        EXPECT_EQ(line.at("placements"), places);
        EXPECT_EQ(line.at("draws"), draws);
        EXPECT_EQ(line.at("passes"), passes);
        EXPECT_EQ(line.at("winner"), endWinner);
        for (int s = 0; s < 4; ++s)
          EXPECT_EQ(line.at("scores").at(s), points[static_cast<std::size_t>(s)]);
        continue;
      }
      const double t = line.at("t");
      if (ev == "match_start") {
        // The clock and the totals start over with each match; without resetting lastT, the second
        // match's early times would look like time running backwards.
        points = {};
        places = draws = passes = 0;
        lastT = 0;
      }
      EXPECT_GE(t, lastT);
      lastT = t;
      auto seatOf = [&]() { return SeatIndex(line.at("seat")); };
      // Removes one matching tile and tells whether it was there, so a tile played twice or never
      // held fails at the second take.
      auto take = [](std::vector<Json>& from, const Json& tile) {
        auto it = std::find(from.begin(), from.end(), tile);
        if (it == from.end())
          return false;
        from.erase(it);
        return true;
      };
      if (ev == "deal") {
        hands.clear();
        for (const Json& hand : line.at("hands"))
          hands.emplace_back(hand.begin(), hand.end());
        stock.assign(line.at("stock").begin(), line.at("stock").end());
        std::size_t tiles = stock.size();
        for (const auto& hand : hands)
          tiles += hand.size();
        EXPECT_EQ(tiles, 28U);
      } else if (ev == "open" && line.at("seat").is_string()) {
        EXPECT_TRUE(take(hands.at(static_cast<std::size_t>(seatOf())), line.at("tile")));
        // The opening scores points but doesn't raise places, matching how the match line counts
        // placements.
        points[static_cast<std::size_t>(seatOf())] += line.at("points").get<int>();
      } else if (ev == "draw") {
        // Stops the test here because front() on an empty vector is undefined.
        ASSERT_FALSE(stock.empty());
        EXPECT_EQ(stock.front(), line.at("tile"));
        hands.at(static_cast<std::size_t>(seatOf())).push_back(stock.front());
        stock.erase(stock.begin());
        ++draws;
      } else if (ev == "place") {
        EXPECT_TRUE(take(hands.at(static_cast<std::size_t>(seatOf())), line.at("tile")));
        points[static_cast<std::size_t>(seatOf())] += line.at("points").get<int>();
        EXPECT_EQ(line.at("scores"), points);
        const int count = line.at("count");
        // The points follow from the count: 15 divides by 5 and scores 15, while 12 scores 0.
        EXPECT_EQ(line.at("points"), count % 5 == 0 ? count : 0);
        ++places;
      } else if (ev == "pass") {
        ++passes;
      } else if (ev == "match_end") {
        endWinner = line.at("winner");
        EXPECT_EQ(line.at("scores"), points);
      }
    }
    // Without this, a log cut short or empty would pass, since the loop above checks just the
    // lines it finds.
    EXPECT_EQ(OfKind(lines, "match").size(), 3U);
  }
}

// The table's notices, rising points and ring are looks alone: the same seed with and without
// them plays to the same bytes. The master runs put the 2 s countdown before a computer's found
// move among the notices' own timed hiding, and the short turn times make seat 1 run out.
TEST_F(SimProgramTest, TheTablesFeedbackNeverChangesTheLog) {
  for (const char* args : {
           "--seats 4 --master --turn-time 10 --matches 20 --seed 11",
           "--seats 2 --master --turn-time 5 --person best-score --matches 10 --seed 9",
           "--seats 3 --master --turn-time 1 --think 2 --matches 5 --seed 2",
           "--seats 4 --person random --matches 10 --seed 3",
       }) {
    SCOPED_TRACE(args);
    const std::string common = std::string(args) + " --events --round-lines";
    const std::string shown = RunToLog(common, "shown.jsonl");
    const std::string plain = RunToLog(common + " --no-feedback", "plain.jsonl");
    ASSERT_FALSE(shown.empty());
    // Compared as a plain bool so that a failure doesn't print two long logs. The message gives
    // the first differing byte instead: "abcd" against "abxd" gives 2, and if one log is the start
    // of the other, the shorter one's length.
    EXPECT_TRUE(shown == plain)
        << "the logs part at byte "
        << std::distance(
               shown.begin(),
               std::mismatch(shown.begin(), shown.end(), plain.begin(), plain.end()).first);
  }
}

struct Variant {
  const char* args;
  int seats;
  // The lowest score a winner may have, which must agree with the winning points in args or with
  // the program's default of 50.
  int winning;
};

TEST_F(SimProgramTest, SeatCountsMasterModeAndPersonStylesComplete) {
  const Variant variants[] = {
      {"--seats 2", 2, 50},
      {"--seats 3", 3, 50},
      {"--seats 4 --master", 4, 50},
      {"--seats 2 --master --turn-time 5 --person best-score", 2, 50},
      {"--seats 3 --person random --winning-points 100", 3, 100},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.args);
    const auto lines = Lines(RunToLog(std::string(v.args) + " --matches 3 --seed 5"));
    ExpectFinishedMatches(lines, 3, v.seats, v.winning);
    // The expected flag is taken from the arguments themselves, so a new row in the table needs no
    // extra column for it.
    const bool master = std::string(v.args).find("--master") != std::string::npos;
    for (const Json& line : lines)
      EXPECT_EQ(line.at("master"), master);
  }
}

TEST_F(SimProgramTest, MasterModeTimeOutGivesTheMatchToAComputerSeat) {
  // Seat 1 thinks longer than its turn time, so its first turn runs out.
  const Result r = Run("--master --turn-time 1 --think 2 --matches 3 --seed 5 --log -");
  // A match lost on time is a normal result, so the program still exits with 0.
  // ExpectFinishedMatches doesn't fit here, as it demands that no match timed out.
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3U);
  for (const Json& line : lines) {
    SCOPED_TRACE(line.dump());
    EXPECT_TRUE(line.at("timeout").get<bool>());
    ASSERT_TRUE(line.at("winner").is_string());
    EXPECT_NE(line.at("winner"), "Player1");
  }
  EXPECT_NE(r.err.find("time-outs 3"), std::string::npos) << r.err;
}

TEST_F(SimProgramTest, AMatchPastTheGameTimeBoundIsAnErrorLineAndAFailure) {
  // A 150-point match takes several game minutes, far past a 60-second bound.
  const Result r = Run("--winning-points 150 --max-game-seconds 60 --matches 2 --seed 5 --log -");
  // Status 1 means that matches were played and some failed, as opposed to 2 for arguments that
  // were refused.
  EXPECT_EQ(r.status, 1) << r.err;
  const auto lines = Lines(r.out);
  // Two lines also show that the run goes on to the second match after the first has hit the
  // bound.
  ASSERT_EQ(lines.size(), 2U) << "an unfinished match must still have its line";
  for (const Json& line : lines) {
    EXPECT_EQ(line.at("ev"), "error");
    EXPECT_TRUE(line.at("winner").is_null());
    EXPECT_NE(line.at("error").get<std::string>().find("60 game seconds"), std::string::npos);
  }
  EXPECT_NE(r.err.find("2 errors"), std::string::npos) << r.err;
}

struct BadArguments {
  const char* args;
  // Text that stderr must contain, so the message names the option or path at fault.
  const char* mentions;
};

TEST_F(SimProgramTest, BadArgumentsExitTwoWithAMessageAndPlayNothing) {
  // Covers values out of range, text in place of a number, a missing value, unknown options, a
  // stray word and a log that can't be opened.
  const BadArguments cases[] = {
      {"--seats 5", "--seats"},
      {"--seats four", "--seats"},
      {"--matches 0", "--matches"},
      {"--matches", "--matches"},
      {"--seed -3", "--seed"},
      {"--winning-points 60", "--winning-points"},
      {"--person lazy", "--person"},
      {"--turn-time 0", "--turn-time"},
      {"--think -1", "--think"},
      {"--bogus", "--bogus"},
      {"stray", "stray"},
      {"--log /nonexistent-dir/m.jsonl", "/nonexistent-dir/m.jsonl"},
  };
  for (const BadArguments& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // "matches/s" belongs to the summary of a played run, so its absence shows that the program
    // stopped before playing.
    EXPECT_EQ(r.err.find("matches/s"), std::string::npos) << "a bad run played matches";
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST_F(SimProgramTest, HelpListsTheOptions) {
  const Result r = Run("--help");
  EXPECT_EQ(r.status, 0);
  // Help that was asked for goes to stdout with status 0, unlike the messages for bad arguments.
  // The last entry checks that it also points to the online mode's own help.
  for (const char* option :
       {"--seats", "--matches", "--seed", "--log", "--winning-points", "--master", "--turn-time",
        "--person", "--think", "--round-lines", "--events", "--max-game-seconds", "--no-feedback",
        "--online", "quarzel-sim --online --help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
