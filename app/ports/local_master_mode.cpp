/*
 * Puts the player's difficulty aside for master mode and back again, and records which mode was
 * chosen.
 */
#include "app/ports/local_master_mode.h"

#include "app/preference_manager.h"

namespace quarzel {

void LocalMasterMode::OnMasterModeClick() {
  PreferenceManager::SetString(keys::kMasterModeMarker, "Master");
  PreferenceManager::SaveDifficultyForMasterMode();
}

void LocalMasterMode::OnOfflineModeClick() {
  PreferenceManager::RestoreSavedDifficulty();
  PreferenceManager::SetString(keys::kMasterModeMarker, "Offline");
}

}  // namespace quarzel
