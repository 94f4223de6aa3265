#pragma once

#include "app/ports/master_mode_port.h"

namespace quarzel {

// The master-mode steps that only touch the stored preferences.
class LocalMasterMode : public MasterModePort {
 public:
  bool isMasterModePlaying() const override { return playing; }
  void SetMasterModePlaying(bool value) override { playing = value; }
  void OnMasterModeClick() override;
  void OnOfflineModeClick() override;

 private:
  bool playing = false;
};

}  // namespace quarzel
