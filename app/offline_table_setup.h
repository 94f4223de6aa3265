#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/turn_flow/offline_match_host.h"
#include "engine/turn_flow/offline_table.h"

namespace quarzel {

class Engine;
class SettingsStore;
class OfflineDominoesGamePlayManager;
class AudioSource;
class DeviceServices;

// The offline match's view of the app until the screens are wired: stored settings read
// from the settings store (with per-run overrides from the command line), the effects
// player for the points sound, and a result that is logged and kept.
class StoredSettingsMatchHost : public OfflineMatchHost {
 public:
  StoredSettingsMatchHost(SettingsStore* store, DeviceServices* device)
      : store(store), device(device) {}

  std::optional<std::string> modeOverride;
  std::optional<int> styleOverride;
  AudioSource* effects = nullptr;
  std::shared_ptr<const struct AudioClip> pointsClip;
  std::string lastResult;
  bool endDueToTime = false;

  std::string Mode() override;
  int DominoSelected() override;
  std::string DifficultyMode() override;
  std::string Vibration() override;
  int WinningPoints() override;
  std::string Username() override;
  PicturePtr PlayerAvatar() override { return nullptr; }
  bool IsMasterModePlaying() override { return false; }
  float PlayerTimeOut() override { return 30; }
  void PlayPointsSound() override;
  void Vibrate() override;
  void SetEndDueToTime(bool value) override { endDueToTime = value; }
  void DisplayResult(const std::string& winner) override;
  void SetResultEntry(int, const std::string&, PicturePtr) override {}

 private:
  SettingsStore* store;
  DeviceServices* device;
};


}  // namespace quarzel
