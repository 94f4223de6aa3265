/*
 * Places the four arm markers and target buttons around a centre reference point and passes target
 * presses on to the connect callbacks. Board coordinates are offsets from the centre's local
 * position, added to it whenever something is placed. PlaceTarget is the shared step: it moves an
 * arm's marker, then puts the target on it, and ShowTargets adds the highlights and labels. Scene
 * references may be gone, so they are checked before use.
 */
#include "engine/board/domino_positions_manager.h"

#include "engine/game_manager.h"
#include "engine/presentation/table_presenter.h"
#include "engine/rules/scoring.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/text.h"

namespace quarzel {

DominoPositionsManager* DominoPositionsManager::Instance() {
  return SingleInstance<DominoPositionsManager>::Get();
}

void DominoPositionsManager::Awake() {
  if (singleInstance)
    SingleInstance<DominoPositionsManager>::Claim(*this);
}

void DominoPositionsManager::OnTargetButtonClick(const std::string& side) {
  const GameManager* game = GameManager::Instance();
  if (game != nullptr && game->joinedRoom) {
    // In a room without an online callback the press is dropped; it does not go to the offline
    // one.
    if (onlineConnect)
      onlineConnect(side);
  } else if (offlineConnect) {
    offlineConnect(side);
  }
}

void DominoPositionsManager::ResetGame() {
  auto* centre = refs.centerReferencePoint.Get();
  if (!centre)
    return;
  const Vec3 c = centre->transform.localPosition;
  for (auto& marker : refs.markers) {
    if (GameObject* m = marker.Get())
      m->transform.localPosition = c;
  }
  for (auto& target : refs.targets) {
    GameObject* o = target.object.Get();
    if (!o)
      continue;
    // Tweens are cancelled before the move, since one still running could carry the target away
    // from the centre again.
    GetEngine().Tweens().Cancel(*o);
    o->transform.localPosition = c;
    o->SetActive(false);
  }
}

// Sets both x and y but keeps the marker's depth. With the centre at (100, 50), position (30, -20)
// puts it at (130, 30). The arm's value is the index into the markers.
void DominoPositionsManager::MoveMarker(rules::Arm arm, rules::BoardPoint position) {
  auto* centre = refs.centerReferencePoint.Get();
  GameObject* marker = refs.markers[static_cast<std::size_t>(arm)].Get();
  if (!centre || !marker)
    return;
  const Vec3 c = centre->transform.localPosition;
  marker->transform.localPosition =
      Vec3{c.x + static_cast<float>(position.x), c.y + static_cast<float>(position.y),
           marker->transform.localPosition.z};
}

GameObject* DominoPositionsManager::PlaceTarget(const rules::Board& board, rules::Arm arm) {
  auto* centre = refs.centerReferencePoint.Get();
  const auto i = static_cast<std::size_t>(arm);
  GameObject* marker = refs.markers[i].Get();
  GameObject* object = refs.targets[i].object.Get();
  // Everything is checked before anything moves, so a null result means marker and target are
  // unchanged.
  if (!centre || !marker || !object)
    return nullptr;
  const Vec3 c = centre->transform.localPosition;
  const rules::BoardPoint at = board.TargetPosition(arm);
  // Each marker keeps its other coordinate: the centre's line after a reset.
  if (arm == rules::Arm::Up || arm == rules::Arm::Down) {
    marker->transform.localPosition.y = c.y + static_cast<float>(at.y);
  } else {
    marker->transform.localPosition.x = c.x + static_cast<float>(at.x);
  }
  // The target copies the marker, so the marker must move first. The coordinate left alone above
  // carries over too, which keeps the target on the line set by the last MoveMarker.
  object->transform.localPosition = marker->transform.localPosition;
  object->SetActive(true);
  return object;
}

void DominoPositionsManager::ShowTargetsPlain(const rules::Board& board) {
  for (rules::Arm arm : rules::kAllArms)
    PlaceTarget(board, arm);
}

void DominoPositionsManager::ShowTargets(const rules::Board& board, const rules::Domino& tile,
                                         rules::DifficultyMode difficulty) {
  for (rules::Arm arm : rules::kAllArms) {
    const auto i = static_cast<std::size_t>(arm);
    const TargetView& target = refs.targets[i];
    GameObject* object = PlaceTarget(board, arm);
    if (object == nullptr)
      continue;

    const rules::TargetHint hint = rules::ComputeTargetHint(board, tile, arm, difficulty);
    auto animator = target.animator.lock();
    auto image = target.image.lock();
    // A fitting, highlighted target pulses in orange. A fitting one without highlight only has its
    // animator stopped, while one that does not fit also returns to normal size and turns faint
    // white.
    if (hint.fits && hint.highlight) {
      if (animator) {
        animator->SetEnabled(true);
        animator->Play("Highlight");
      }
      if (image)
        image->color = orangeColor;
    } else {
      if (animator)
        animator->SetEnabled(false);
      if (!hint.fits) {
        object->transform.localScale = {1, 1, 1};
        if (image)
          image->color = Color{255, 255, 255, 150};
      }
    }
    // The label follows the hint on its own, whether or not the tile fits; with no text in the
    // hint, the old text stays.
    if (auto label = target.pointsLabel.lock()) {
      label->Object().SetActive(hint.labelShown);
      if (hint.labelText)
        label->text = *hint.labelText;
    }
  }
}

void DominoPositionsManager::GetAndSetAnimatorSpeed(Animator* animator, float timer) {
  TablePresenter::GetAndSetAnimatorSpeed(animator, timer);
}

}  // namespace quarzel
