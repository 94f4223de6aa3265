#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/rules/domino.h"
#include "engine/rules/enums.h"
#include "engine/rules/match_state.h"

namespace quarzel::sim {

struct SimOptions;

// The play-by-play lines of `--events`: one JSON object per step seen on the table, `t`
// being game seconds since the match started.
class EventLog {
 public:
  explicit EventLog(std::vector<std::string>& lines) : lines(lines) {}

  void MatchStart(int match, const SimOptions& options);
  void Deal(double t, int round, const rules::MatchState& state);
  void Open(double t, const std::optional<rules::Player>& seat, const rules::Domino* tile,
            int points);
  void Turn(double t, rules::Player seat);
  void Draw(double t, const std::optional<rules::Player>& seat, const rules::Domino& tile);
  void Pass(double t, rules::Player seat);
  void Place(double t, rules::Player seat, rules::Arm arm, int points,
             const rules::MatchState& state);
  void RoundEnd(double t, const std::string& reason);
  void MatchEnd(double t, const std::optional<std::string>& winner,
                const std::array<int, 4>& scores, bool timeout);

 private:
  std::vector<std::string>& lines;
};

}  // namespace quarzel::sim
