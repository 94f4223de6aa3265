/*
 * Plays a seat the way a person would: Choose picks a fitting tile and arm by the configured
 * style, and Press carries out the move through the table's buttons. The two are separate, so a
 * caller can choose from any hand and board and press later.
 */
#include "tools/quarzel_sim/person_player.h"

#include <vector>

#include "engine/presentation/table_presenter.h"
#include "engine/rules/scoring.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/button.h"
#include "platform/engine/game_object.h"

namespace quarzel::sim {

namespace {

// Returns false without pressing if the button is gone, hidden or disabled.
bool PressIfShown(const std::weak_ptr<Button>& weak) {
  auto button = weak.lock();
  if (!button || !button->Object().ActiveInHierarchy() || !button->IsInteractable())
    return false;
  button->Press();
  return true;
}

}  // namespace

// Shorthand for callers whose person sits in the Player1 seat.
std::optional<PersonMove> PersonPlayer::Choose(const rules::MatchState& state) {
  return Choose(state.Hand(rules::Player::Player1), state.board);
}

// Lists the fitting moves by hand position and then by arm, an order that FirstFit and ties depend
// on. Returns nothing if no tile fits.
std::optional<PersonMove> PersonPlayer::Choose(const rules::DominoList& hand,
                                               const rules::Board& board) {
  std::vector<PersonMove> fitting;
  for (std::size_t k = 0; k < hand.size(); ++k) {
    for (rules::Arm arm : rules::kAllArms) {
      if (board.Fits(hand[k], arm))
        fitting.push_back({static_cast<int>(k), arm});
    }
  }
  if (fitting.empty())
    return std::nullopt;
  switch (style) {
    case PersonStyle::FirstFit:
      return fitting.front();
    case PersonStyle::Random:
      return fitting[static_cast<std::size_t>(random.Range(0, static_cast<int>(fitting.size())))];
    case PersonStyle::BestScore:
      break;
  }
  // The most points now; the first such move in hand and arm order on a tie.
  const PersonMove* best = nullptr;
  // Starts below zero so that a move worth 0 points is still taken; best is therefore set after
  // the first move.
  int bestPoints = -1;
  for (const PersonMove& move : fitting) {
    const auto count =
        board.CountIfPlaced(hand[static_cast<std::size_t>(move.handIndex)], move.arm);
    const int points = count ? rules::PointsForCount(*count) : 0;
    if (points > bestPoints) {
      bestPoints = points;
      best = &move;
    }
  }
  return *best;
}

bool PersonPlayer::Press(OfflineDominoesGamePlayManager& manager, const PersonMove& move) {
  TablePresenter* presenter = manager.Presenter();
  return presenter != nullptr && Press(*presenter, move);
}

// The tile is pressed before its target. If the target is not shown, this returns false although
// the tile has already been pressed.
bool PersonPlayer::Press(TablePresenter& presenter, const PersonMove& move) {
  const TableRefs& refs = presenter.Refs();
  const auto k = static_cast<std::size_t>(move.handIndex);
  if (k >= refs.tileButtons.size() || !PressIfShown(refs.tileButtons[k]))
    return false;
  return PressIfShown(refs.targets[static_cast<std::size_t>(move.arm)].button);
}

}  // namespace quarzel::sim
