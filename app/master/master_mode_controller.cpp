/*
 * Switches master mode on and off and keeps the stored difficulty in step with it. The choice is
 * recorded twice: in a flag on this object and in a marker among the preferences. Since the flag
 * starts off, the two can differ after a restart.
 */
#include "app/master/master_mode_controller.h"

#include "app/preference_manager.h"
#include "platform/engine/single_instance.h"

namespace quarzel {

MasterModeController* MasterModeController::Instance() {
  return SingleInstance<MasterModeController>::Get();
}

void MasterModeController::Awake() {
  SingleInstance<MasterModeController>::Claim(*this);
}

void MasterModeController::OnMasterModeClick() {
  PreferenceManager::SetString(keys::kMasterModeMarker, "Master");
  isMasterModePlaying = true;
  PreferenceManager::SaveDifficultyForMasterMode();
}

void MasterModeController::OnOfflineModeClick() {
  isMasterModePlaying = false;
  RestoreDifficulty();
  PreferenceManager::SetString(keys::kMasterModeMarker, "Offline");
}

bool MasterModeController::isMasterMode() const {
  // A marker that was not stored reads as the empty default, which counts as not master.
  return PreferenceManager::GetString(keys::kMasterModeMarker, "") == "Master";
}

void MasterModeController::RestoreDifficulty() {
  PreferenceManager::RestoreSavedDifficulty();
}

}  // namespace quarzel
