/*
 * Formats match and round records as single-line JSON text for the log. Both formatters only read
 * the records and share the helpers for times, optional names and play counts, so those values
 * look the same in either line. Keys keep the order in which they are assigned.
 */
#include "tools/quarzel_sim/match_record.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace quarzel::sim {

namespace {

using Json = nlohmann::ordered_json;

// Game time to the millisecond: the frame steps are exact enough for that and the line
// stays short.
double Millis(double seconds) {
  // Anything under half a millisecond becomes zero: 0.0004 gives 0, while 0.0006 gives 0.001.
  return std::round(seconds * 1000.0) / 1000.0;
}

Json OptionalName(const std::optional<std::string>& name) {
  return name ? Json(*name) : Json(nullptr);
}

// Adds the keys to the caller's object, so they land at the point of the call.
void AddCounts(Json& line, const PlayCounts& counts) {
  line["placements"] = counts.placements;
  line["draws"] = counts.draws;
  line["passes"] = counts.passes;
}

}  // namespace

std::string MatchLine(const MatchRecord& r) {
  Json line;
  // A failed match gets its own event name plus an error key, and still carries the figures it
  // reached.
  line["ev"] = r.error.empty() ? "match" : "error";
  line["match"] = r.match;
  line["seats"] = r.seats;
  line["seed"] = r.seed;
  line["winningPoints"] = r.winningPoints;
  line["master"] = r.master;
  if (!r.error.empty())
    line["error"] = r.error;
  line["winner"] = OptionalName(r.winner);
  line["timeout"] = r.timeout;
  line["scores"] = r.scores;
  // Only the number of rounds is written here; their details need RoundLine.
  line["rounds"] = static_cast<int>(r.rounds.size());
  AddCounts(line, r.counts);
  line["blockedRounds"] = r.blockedRounds;
  line["noDoubleRounds"] = r.noDoubleRounds;
  line["gameSeconds"] = Millis(r.gameSeconds);
  return line.dump();
}

std::string RoundLine(const MatchRecord& match, const RoundRecord& round) {
  Json line;
  line["ev"] = "round";
  line["match"] = match.match;
  line["round"] = round.round;
  line["reason"] = round.reason;
  line["opener"] = OptionalName(round.opener);
  AddCounts(line, round.counts);
  line["scores"] = round.scores;
  line["stockAtDeal"] = round.stockAtDeal;
  line["stockLeft"] = round.stockLeft;
  line["handsLeft"] = round.handsLeft;
  line["gameSeconds"] = Millis(round.gameSeconds);
  return line.dump();
}

}  // namespace quarzel::sim
