#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

// The master flag of this run and the two menu choices that switch it. The flag starts
// off with every run: a stake match never carries over a restart.
class MasterModeController : public Behaviour {
 public:
  static MasterModeController* Instance();

  // The master choice: marks "Master", sets the flag, keeps the player's difficulty and
  // forces "Hard".
  void OnMasterModeClick();
  // The offline choice: clears the flag, gives the kept difficulty back, marks "Offline".
  void OnOfflineModeClick();
  // Whether the stored marker says "Master"; the game itself reads the flag.
  bool isMasterMode() const;
  // Puts back the difficulty kept by the master choice, if one is kept.
  void RestoreDifficulty();

  bool isMasterModePlaying = false;

 protected:
  void Awake() override;
};

}  // namespace quarzel
