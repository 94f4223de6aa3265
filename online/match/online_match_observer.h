#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/rules/domino.h"
#include "engine/rules/enums.h"
#include "online/match/online_match_rules.h"

namespace quarzel::online {

// Steps of an online match as this device applied them, for play-by-play logs and tests.
class OnlineMatchObserver {
 public:
  virtual ~OnlineMatchObserver() = default;
  virtual void OnDeal(const OnlineMatchState&) {}
  // No holder and no tile when nobody held an opening double.
  virtual void OnOpen(const std::optional<rules::Player>&, const rules::Domino*, int /*points*/) {}
  virtual void OnTurn(rules::Player) {}
  virtual void OnDraw(rules::Player, const rules::Domino&) {}
  virtual void OnPass(rules::Player) {}
  virtual void OnPlace(rules::Player, rules::Arm, int /*points*/, const OnlineMatchState&) {}
  virtual void OnRoundEnd(rules::RoundEndReason) {}
  virtual void OnMatchEnd(const std::string& /*winner*/, const rules::SeatPoints&) {}
};

}  // namespace quarzel::online
