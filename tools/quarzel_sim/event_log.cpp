/*
 * Turns what happens in a match into JSON lines, one per call. Each method starts an object with
 * the time and event name, adds its own keys, and appends the dumped text to the caller's vector,
 * which is held by reference and must outlive the log. Keys come out in insertion order, so moving
 * an assignment changes the output. The methods taking a match state read it as it stands, so they
 * must be called after the step they describe has been applied.
 */
#include "tools/quarzel_sim/event_log.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "tools/quarzel_sim/sim_options.h"
#include "tools/quarzel_sim/sim_output.h"

namespace quarzel::sim {

namespace {

using Json = nlohmann::ordered_json;

// Rounds to the millisecond, so 12.34567 becomes 12346 / 1000 = 12.346. Every event goes through
// here, which keeps t and ev as the first two keys.
Json Start(double t, const char* ev) {
  Json line;
  line["t"] = std::round(t * 1000.0) / 1000.0;
  line["ev"] = ev;
  return line;
}

// An absent seat is written as null, so the key is still there for readers of the line.
Json SeatJson(const std::optional<rules::Player>& seat) {
  return seat ? Json(std::string(rules::ToName(*seat))) : Json(nullptr);
}

}  // namespace

void EventLog::MatchStart(int match, const SimOptions& options) {
  Json line = Start(0, "match_start");
  line["match"] = match;
  line["seats"] = options.seats;
  line["winningPoints"] = options.winningPoints;
  line["master"] = options.master;
  line["turnTime"] = options.turnTime;
  line["think"] = options.think;
  lines.push_back(line.dump());
}

void EventLog::Deal(double t, int round, const rules::MatchState& state) {
  Json line = Start(t, "deal");
  line["round"] = round;
  Json hands = Json::array();
  // Only seats in play are listed, so a two-player deal gives two hands.
  for (int s = 0; s < state.numberOfPlayers; ++s)
    hands.push_back(TilesJson(state.hands[static_cast<std::size_t>(s)]));
  line["hands"] = hands;
  line["stock"] = TilesJson(state.DominoesDeck);
  lines.push_back(line.dump());
}

void EventLog::Open(double t, const std::optional<rules::Player>& seat, const rules::Domino* tile,
                    int points) {
  Json line = Start(t, "open");
  line["seat"] = SeatJson(seat);
  // Without a tile there was no opening, and points is ignored. The simulator makes such a call
  // when a round ends with no double.
  if (tile != nullptr) {
    line["tile"] = TileJson(*tile);
    line["points"] = points;
  }
  lines.push_back(line.dump());
}

void EventLog::Turn(double t, rules::Player seat) {
  Json line = Start(t, "turn");
  line["seat"] = rules::ToName(seat);
  lines.push_back(line.dump());
}

void EventLog::Draw(double t, const std::optional<rules::Player>& seat, const rules::Domino& tile) {
  Json line = Start(t, "draw");
  line["seat"] = SeatJson(seat);
  line["tile"] = TileJson(tile);
  lines.push_back(line.dump());
}

void EventLog::Pass(double t, rules::Player seat) {
  Json line = Start(t, "pass");
  line["seat"] = rules::ToName(seat);
  lines.push_back(line.dump());
}

void EventLog::Place(double t, rules::Player seat, rules::Arm arm, int points,
                     const rules::MatchState& state) {
  Json line = Start(t, "place");
  line["seat"] = rules::ToName(seat);
  // Takes the last tile of the arm, so the arm must already hold the placed tile; back() on an
  // empty list is undefined.
  line["tile"] = TileJson(state.board.ArmDominoes(arm).back());
  line["arm"] = rules::ToName(arm);
  line["count"] = state.board.CountOpenEnds();
  line["points"] = points;
  line["scores"] = state.points;
  Json ends;
  for (rules::Arm a : rules::kAllArms)
    ends[std::string(rules::ToName(a))] = state.board.OpenValue(a);
  line["ends"] = ends;
  lines.push_back(line.dump());
}

void EventLog::RoundEnd(double t, const std::string& reason) {
  Json line = Start(t, "round_end");
  line["reason"] = reason;
  lines.push_back(line.dump());
}

void EventLog::MatchEnd(double t, const std::optional<std::string>& winner,
                        const std::array<int, 4>& scores, bool timeout) {
  Json line = Start(t, "match_end");
  line["winner"] = winner ? Json(*winner) : Json(nullptr);
  line["scores"] = scores;
  line["timeout"] = timeout;
  lines.push_back(line.dump());
}

}  // namespace quarzel::sim
