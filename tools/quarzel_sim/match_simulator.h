#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/rules/enums.h"
#include "engine/rules/match_state.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "tools/quarzel_sim/event_log.h"
#include "tools/quarzel_sim/match_record.h"
#include "tools/quarzel_sim/person_player.h"
#include "tools/quarzel_sim/sim_host.h"
#include "tools/quarzel_sim/sim_options.h"

namespace quarzel {
class OfflineDominoesGamePlayManager;
}

namespace quarzel::sim {

// Plays matches on one real offline table: StartGame, then frames fast-forwarded to the
// next due timed call, animation end or seat 1 press, until the manager reports the
// result. What happened is read from the table between frames, never worked out again.
class MatchSimulator {
 public:
  explicit MatchSimulator(const SimOptions& options);

  // Plays match `index` (1-based) to its end or to the game-time bound.
  MatchRecord Play(int index);
  std::uint64_t Frames() const { return engine.FrameCount(); }

  // Longest frame while fast-forwarding, so the per-frame master countdown keeps its
  // resolution.
  static constexpr double kMaxFrameSeconds = 0.25;

 private:
  // The table as it stood after the previous frame.
  struct Watch {
    rules::MatchPhase phase = rules::MatchPhase::Idle;
    std::optional<rules::Player> turn;
    bool centre = false;
    int armTiles = 0;
    int stock = 0;
    bool placedThisTurn = false;
    bool roundOpen = false;
    // Kept for the play-by-play lines only.
    std::array<int, 4> armSizes{};
    std::array<int, 4> handSizes{};
    rules::SeatPoints points{};
    rules::DominoList stockTiles;
  };

  void Observe(MatchRecord& record);
  void ObserveEvents(const rules::MatchState& s, bool newDeal, bool turnChanged, bool passed,
                     bool opened);
  void CloseRound(MatchRecord& record, std::string reason);
  // Seat 1's press when it is due; an error text when its buttons could not place.
  // `pressed` tells whether it pressed (otherwise the table is as it was).
  std::string PersonStep(bool& pressed);
  void Settle();
  const rules::MatchState& State() const;

  SimOptions options;
  // Declared before the engine: the table holds the host and goes first.
  SimHost host;
  Engine engine;
  Harness harness{engine};
  OfflineDominoesGamePlayManager* manager = nullptr;
  PersonPlayer person;
  std::optional<double> personAt;
  Watch watch;
  RoundRecord round;
  double matchStart = 0;
  std::optional<EventLog> events;
};

}  // namespace quarzel::sim
