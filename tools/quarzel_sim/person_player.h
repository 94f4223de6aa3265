#pragma once

#include <cstdint>
#include <optional>

#include "engine/rules/match_state.h"
#include "platform/engine/random_source.h"
#include "tools/quarzel_sim/sim_options.h"

namespace quarzel {
class OfflineDominoesGamePlayManager;
class TablePresenter;
}  // namespace quarzel

namespace quarzel::sim {

// A tile of seat 1's hand (0-based, in hand order) and the arm to put it on.
struct PersonMove {
  int handIndex = 0;
  rules::Arm arm = rules::Arm::Up;
};

// Plays seat 1 as a player would: picks a fitting tile, presses its tile button, then the
// board target of the chosen arm. Its own random source keeps the table's draws apart
// from its choices.
class PersonPlayer {
 public:
  explicit PersonPlayer(PersonStyle style) : style(style) {}

  void Seed(std::uint64_t seed) { random.Seed(seed); }
  // nullopt when no tile of seat 1 fits any arm.
  std::optional<PersonMove> Choose(const rules::MatchState& state);
  // The same choice for any hand on the board.
  std::optional<PersonMove> Choose(const rules::DominoList& hand, const rules::Board& board);
  // Presses the tile button and the target; false when either is not on the table to press.
  static bool Press(OfflineDominoesGamePlayManager& manager, const PersonMove& move);
  // The same presses on any match table (the online table's buttons are the local seat's).
  static bool Press(TablePresenter& presenter, const PersonMove& move);

 private:
  PersonStyle style;
  RandomSource random{1};
};

}  // namespace quarzel::sim
