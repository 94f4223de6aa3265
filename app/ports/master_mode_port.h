#pragma once

namespace quarzel {

// The master-mode flag and the two menu steps that switch it, as the menus, the match
// screen and the match read them.
class MasterModePort {
 public:
  virtual ~MasterModePort() = default;
  virtual bool isMasterModePlaying() const = 0;
  virtual void SetMasterModePlaying(bool value) = 0;
  // The master choice: records "Master", keeps the difficulty and forces "Hard".
  virtual void OnMasterModeClick() = 0;
  // The offline choice: restores a kept difficulty and records "Offline".
  virtual void OnOfflineModeClick() = 0;
  // Gives back the difficulty kept by the master choice (a master win or leave).
  virtual void RestoreDifficulty() = 0;
};

}  // namespace quarzel
