#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarzel::sim {

// Counts of a stretch of play (a round or a whole match), as seen on the table.
struct PlayCounts {
  int placements = 0;  // tiles put on an arm (the opening double not included)
  int draws = 0;       // tiles taken from the stock after the deal
  int passes = 0;      // turns handed on without a placement
};

struct RoundRecord {
  int round = 0;
  // "empty_hand", "blocked" or "no_double".
  std::string reason;
  std::optional<std::string> opener;  // the seat that put the centre double down
  PlayCounts counts;
  std::array<int, 4> scores{};
  // The stock right after the deal, and the stock and hand sizes when the round ended.
  int stockAtDeal = 0;
  int stockLeft = 0;
  std::array<int, 4> handsLeft{};
  double gameSeconds = 0;  // since the match started, when the round ended
};

struct MatchRecord {
  int match = 0;
  int seats = 0;
  std::uint64_t seed = 0;
  int winningPoints = 0;
  bool master = false;
  std::optional<std::string> winner;
  bool timeout = false;  // won because seat 1's master-mode time ran out
  std::array<int, 4> scores{};
  std::vector<RoundRecord> rounds;
  PlayCounts counts;
  int blockedRounds = 0;
  int noDoubleRounds = 0;
  double gameSeconds = 0;
  // With --events: the play-by-play lines, ending with match_end.
  std::vector<std::string> events;
  // Set when the match did not finish; the match is then not counted as played.
  std::string error;
};

// One JSON object per line, keys in a fixed order, times in milliseconds of game time, so
// the same run gives the same bytes.
std::string MatchLine(const MatchRecord& record);
std::string RoundLine(const MatchRecord& match, const RoundRecord& round);

}  // namespace quarzel::sim
