#pragma once

#include "app/ports/master_mode_port.h"

namespace quarzel {

// The shell's master-mode port over the live MasterModeController. It holds no state:
// every call looks the controller up, so each reader sees the flag at the moment it acts
// and a new run starts with the flag off. Without a running controller the flag reads
// off and the steps do nothing.
class MasterModeLink : public MasterModePort {
 public:
  bool isMasterModePlaying() const override;
  void SetMasterModePlaying(bool value) override;
  void OnMasterModeClick() override;
  void OnOfflineModeClick() override;
  void RestoreDifficulty() override;
};

}  // namespace quarzel
