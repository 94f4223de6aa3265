#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/rules/enums.h"
#include "tools/quarzel_sim/match_record.h"
#include "tools/quarzel_sim/person_player.h"
#include "tools/quarzel_sim/sim_options.h"

namespace quarzel::sim {

// One match as the rules alone play it: the calls the offline table's flow makes, in the
// order its timed calls come due, with no engine, scene or time.
struct KernelMatch {
  int rounds = 0;
  PlayCounts counts;
  std::optional<rules::Player> winner;
  std::array<int, 4> scores{};
  std::string error;
};

// Plays the quarzel-sim matches straight on rules::DominoesMatch: the same seeds (one per
// match), the same deal draws and the same seat 1 choices, so the totals agree with the
// simulator's. Master mode, whose countdown runs on the table's frames, is not covered.
class RulesKernel {
 public:
  explicit RulesKernel(const SimOptions& options) : options(options), person(options.person) {}

  // Plays match `index` (1-based).
  KernelMatch Play(int index);

 private:
  SimOptions options;
  PersonPlayer person;
};

}  // namespace quarzel::sim
