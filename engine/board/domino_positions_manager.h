#pragma once

#include <functional>
#include <string>

#include "engine/presentation/table_refs.h"
#include "engine/rules/board.h"
#include "engine/rules/enums.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

class Animator;
class GameObject;

// The board's scene positions and its four target buttons: where the next tile of
// each arm goes, and the buttons the person presses to place the selected tile.
class DominoPositionsManager : public Behaviour {
 public:
  static DominoPositionsManager* Instance();

  DominoPositionsManager() = default;
  // The online table's board has a manager of its own beside the offline table's; it
  // claims no single instance (a losing claim would destroy that board).
  explicit DominoPositionsManager(bool singleInstance) : singleInstance(singleInstance) {}

  TableRefs refs;
  Color orangeColor{255, 153, 0, 255};
  // Where a target press goes: the online manager while in a room, else the offline one.
  std::function<void(const std::string&)> offlineConnect;
  std::function<void(const std::string&)> onlineConnect;

  void OnTargetButtonClick(const std::string& side);
  // Markers and targets back to the centre at once; targets hidden.
  void ResetGame();
  // Places and shows the four targets for the selected tile, with their highlights and
  // points labels as the difficulty allows.
  void ShowTargets(const rules::Board& board, const rules::Domino& tile,
                   rules::DifficultyMode difficulty);
  // Places and shows the four targets with no highlight and no points labels, fitting or
  // not (the online table tells no targets apart).
  void ShowTargetsPlain(const rules::Board& board);
  // Moves the arm's marker to a placement's place (relative to the centre).
  void MoveMarker(rules::Arm arm, rules::BoardPoint position);
  static void GetAndSetAnimatorSpeed(Animator* animator, float timer);

 protected:
  void Awake() override;

 private:
  bool singleInstance = true;
  // Puts the arm's marker and target at the arm's target position and shows the target.
  GameObject* PlaceTarget(const rules::Board& board, rules::Arm arm);
};

}  // namespace quarzel
