#include "tools/quarzel_sim/match_simulator.h"

#include <algorithm>
#include <string>

#include "engine/game_manager.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "engine/turn_flow/offline_table.h"

namespace quarzel::sim {

namespace {

// Frames in a row that advance no time before the table counts as stuck.
constexpr int kMaxZeroFrames = 1000;
// Shortest step: the harness treats anything shorter as no time at all.
constexpr double kMinFrameSeconds = 1e-6;
// Game time the table gets after ResetGame for its animations to finish.
constexpr double kSettleSeconds = 10;

int ArmTiles(const rules::Board& board) {
  int n = 0;
  for (rules::Arm arm : rules::kAllArms)
    n += static_cast<int>(board.ArmDominoes(arm).size());
  return n;
}

std::array<int, 4> Scores(const rules::MatchState& state) {
  return {state.points[0], state.points[1], state.points[2], state.points[3]};
}

}  // namespace

MatchSimulator::MatchSimulator(const SimOptions& options)
    : options(options),
      host(options.winningPoints, options.master, options.turnTime),
      person(options.person) {
  engine.Random().Seed(options.seed);
  manager = &BuildOfflineTable(engine, host);
  manager->Presenter()->SetFeedbackShown(options.feedback);
  harness.Step();
  GameManager::Instance()->GameType = "OfflinePlayerVsAI";
}

const rules::MatchState& MatchSimulator::State() const {
  return manager->Match().State();
}

MatchRecord MatchSimulator::Play(int index) {
  MatchRecord record;
  record.match = index;
  record.seats = options.seats;
  record.seed = options.seed + static_cast<std::uint64_t>(index - 1);
  record.winningPoints = options.winningPoints;
  record.master = options.master;

  // Each match from its own seed, so one match of a long run can be played again alone.
  engine.Random().Seed(record.seed);
  person.Seed(record.seed);
  host.ClearReports();
  personAt.reset();
  watch = Watch{};
  round = RoundRecord{};
  events.reset();
  if (options.events) {
    events.emplace(record.events);
    events->MatchStart(index, options);
  }

  const auto count = rules::NumberOfPlayersFromSeatCount(options.seats);
  GameManager::Instance()->NumberOfPlayers = std::string(rules::ToName(*count));
  matchStart = engine.Time();
  manager->StartGame();
  Observe(record);
  if (State().phase == rules::MatchPhase::Idle)
    record.error = "the match did not start";

  int zeroFrames = 0;
  while (record.error.empty() && !host.Result()) {
    const double elapsed = engine.Time() - matchStart;
    if (elapsed >= options.maxGameSeconds) {
      record.error = "not finished within " +
                     std::to_string(static_cast<long long>(options.maxGameSeconds)) +
                     " game seconds";
      break;
    }
    bool pressed = false;
    if (std::string failed = PersonStep(pressed); !failed.empty()) {
      record.error = failed;
      break;
    }
    // Nothing changed since the last look unless seat 1 pressed.
    if (pressed)
      Observe(record);
    // Frames are kept short only while something counts on them (the master countdown);
    // otherwise the table jumps from one due item to the next, as a resting window does.
    const double cap = engine.NeedsEveryFrame() ? kMaxFrameSeconds : options.maxGameSeconds;
    double dt = std::min(cap, options.maxGameSeconds - elapsed);
    if (auto next = engine.SecondsToNextDue(); next && *next < dt)
      dt = *next;
    if (personAt)
      dt = std::min(dt, std::max(0.0, *personAt - engine.Time()));
    // Items come due a rounding residue apart; a floor on the step keeps time moving,
    // and a long run of such steps means something keeps itself due.
    if (dt < kMinFrameSeconds) {
      if (++zeroFrames > kMaxZeroFrames) {
        record.error = "the table kept a timed item due without game time passing";
        break;
      }
      dt = kMinFrameSeconds;
      // Past the next due item: the harness steps to it first.
      harness.Run(dt, true, cap);
    } else {
      zeroFrames = 0;
      // Within the cap and no later than the next due item: the one frame the harness
      // would run, without asking the engine again.
      engine.Frame(dt);
    }
    Observe(record);
  }

  const rules::MatchState& state = State();
  record.gameSeconds = engine.Time() - matchStart;
  record.scores = Scores(state);
  if (record.error.empty()) {
    record.winner = host.Result();
    record.timeout = host.EndDueToTime();
    if (host.ResultCount() != 1 || !state.winner || *record.winner != rules::ToName(*state.winner))
      record.error = "the reported result differs from the match's winner";
  }
  if (watch.roundOpen)
    CloseRound(record, !record.error.empty() ? "unfinished"
                       : record.timeout      ? "timeout"
                                             : "match_won");
  if (events)
    events->MatchEnd(record.gameSeconds, record.winner, record.scores, record.timeout);
  events.reset();
  manager->ResetGame();
  Settle();
  return record;
}

void MatchSimulator::Observe(MatchRecord& record) {
  const rules::MatchState& s = State();
  const int arms = ArmTiles(s.board);
  const int stock = static_cast<int>(s.DominoesDeck.size());
  const bool centre = s.board.HasCenter();

  const bool newDeal =
      s.phase == rules::MatchPhase::Dealt && watch.phase != rules::MatchPhase::Dealt;
  if (newDeal) {
    if (watch.roundOpen)
      CloseRound(record, "unfinished");
    round = RoundRecord{};
    round.round = static_cast<int>(record.rounds.size()) + 1;
    round.stockAtDeal = stock;
    watch.roundOpen = true;
    watch.turn.reset();
    watch.placedThisTurn = false;
    watch.centre = false;
    watch.armTiles = 0;
    watch.armSizes = {};
  } else if (stock < watch.stock && watch.roundOpen) {
    const int drawn = watch.stock - stock;
    round.counts.draws += drawn;
    record.counts.draws += drawn;
  }

  const bool turnChanged = s.turn != watch.turn;
  // A turn that went on to another seat without a tile on the table was a pass.
  const bool passed = turnChanged && watch.turn && s.turn && !watch.placedThisTurn;
  if (turnChanged) {
    if (passed) {
      ++round.counts.passes;
      ++record.counts.passes;
    }
    watch.placedThisTurn = false;
  }
  const bool opened = centre && !watch.centre;
  if (opened) {
    round.opener = s.turn ? std::optional<std::string>(rules::ToName(*s.turn)) : std::nullopt;
    watch.placedThisTurn = true;
  }
  if (arms > watch.armTiles) {
    round.counts.placements += arms - watch.armTiles;
    record.counts.placements += arms - watch.armTiles;
    watch.placedThisTurn = true;
  }
  if (events)
    ObserveEvents(s, newDeal, turnChanged, passed, opened);

  if (s.phase == rules::MatchPhase::RoundOver && watch.phase != rules::MatchPhase::RoundOver &&
      watch.roundOpen) {
    const auto reason = s.roundEndReason.value_or(rules::RoundEndReason::EmptyHand);
    if (reason == rules::RoundEndReason::Blocked)
      ++record.blockedRounds;
    if (reason == rules::RoundEndReason::NoDouble) {
      ++record.noDoubleRounds;
      if (events)
        events->Open(engine.Time() - matchStart, std::nullopt, nullptr, 0);
    }
    CloseRound(record, std::string(rules::ToName(reason)));
  }

  watch.phase = s.phase;
  watch.turn = s.turn;
  watch.centre = centre;
  watch.armTiles = arms;
  watch.stock = stock;
}

void MatchSimulator::ObserveEvents(const rules::MatchState& s, bool newDeal, bool turnChanged,
                                   bool passed, bool opened) {
  const double t = engine.Time() - matchStart;
  if (passed)
    events->Pass(t, *watch.turn);
  if (opened) {
    const auto holder = s.turn;
    const int bonus =
        holder ? s.Points(*holder) - watch.points[static_cast<std::size_t>(*holder)] : 0;
    events->Open(t, holder, &s.board.centerDomino, bonus);
  } else if (turnChanged && s.turn) {
    events->Turn(t, *s.turn);
  }
  if (newDeal) {
    events->Deal(t, round.round, s);
  } else if (watch.roundOpen) {
    const std::size_t drawn = watch.stockTiles.size() > s.DominoesDeck.size()
                                  ? watch.stockTiles.size() - s.DominoesDeck.size()
                                  : 0;
    // Every draw takes the stock's first tile.
    for (std::size_t k = 0; k < drawn; ++k)
      events->Draw(t, s.turn, watch.stockTiles[k]);
  }
  for (rules::Arm arm : rules::kAllArms) {
    const auto a = static_cast<std::size_t>(arm);
    if (static_cast<int>(s.board.ArmDominoes(arm).size()) <= watch.armSizes[a])
      continue;
    // The seat whose hand gave the tile; the seat in turn if none is found.
    std::optional<rules::Player> seat = s.turn;
    for (rules::Player p : rules::kAllPlayers) {
      if (static_cast<int>(s.Hand(p).size()) < watch.handSizes[static_cast<std::size_t>(p)])
        seat = p;
    }
    if (seat) {
      const auto k = static_cast<std::size_t>(*seat);
      events->Place(t, *seat, arm, s.points[k] - watch.points[k], s);
    }
  }
  for (rules::Arm arm : rules::kAllArms)
    watch.armSizes[static_cast<std::size_t>(arm)] =
        static_cast<int>(s.board.ArmDominoes(arm).size());
  for (std::size_t k = 0; k < 4; ++k)
    watch.handSizes[k] = static_cast<int>(s.hands[k].size());
  watch.points = s.points;
  watch.stockTiles = s.DominoesDeck;
}

void MatchSimulator::CloseRound(MatchRecord& record, std::string reason) {
  round.reason = std::move(reason);
  const rules::MatchState& s = State();
  round.scores = Scores(s);
  round.stockLeft = static_cast<int>(s.DominoesDeck.size());
  for (std::size_t k = 0; k < 4; ++k)
    round.handsLeft[k] = static_cast<int>(s.hands[k].size());
  round.gameSeconds = engine.Time() - matchStart;
  if (events)
    events->RoundEnd(round.gameSeconds, round.reason);
  record.rounds.push_back(round);
  watch.roundOpen = false;
}

std::string MatchSimulator::PersonStep(bool& pressed) {
  pressed = false;
  const bool shown = manager->TileButtonsShown() && State().turn == rules::Player::Player1;
  if (!shown) {
    personAt.reset();
    return {};
  }
  if (!personAt)
    personAt = engine.Time() + options.think;
  if (engine.Time() < *personAt - 1e-9)
    return {};
  personAt.reset();
  const auto move = person.Choose(State());
  if (!move)
    return "seat 1's tile buttons were shown with no tile that fits";
  pressed = true;
  if (!PersonPlayer::Press(*manager, *move) || manager->TileButtonsShown())
    return "seat 1 pressed a fitting tile and its target but nothing was placed";
  return {};
}

void MatchSimulator::Settle() {
  double left = kSettleSeconds;
  while (left > 0) {
    const auto next = engine.SecondsToNextDue();
    if (!next)
      break;
    const double dt = std::clamp(*next, 1e-3, std::min(kMaxFrameSeconds, left));
    harness.Run(dt, true, kMaxFrameSeconds);
    left -= dt;
  }
}

}  // namespace quarzel::sim
