/*
 * Forwards the master-mode port to whichever controller is live at the moment of the call. Nothing
 * is cached, so a controller that appears later is picked up without any rewiring.
 */
#include "app/master/master_mode_link.h"

#include "app/master/master_mode_controller.h"

namespace quarzel {

bool MasterModeLink::isMasterModePlaying() const {
  const MasterModeController* controller = MasterModeController::Instance();
  // The null test must come first: it short-circuits the read of the flag.
  return controller != nullptr && controller->isMasterModePlaying;
}

void MasterModeLink::SetMasterModePlaying(bool value) {
  // Writes the flag alone; the stored marker and the difficulty change through the two click
  // methods.
  if (MasterModeController* controller = MasterModeController::Instance())
    controller->isMasterModePlaying = value;
}

void MasterModeLink::OnMasterModeClick() {
  if (MasterModeController* controller = MasterModeController::Instance())
    controller->OnMasterModeClick();
}

void MasterModeLink::OnOfflineModeClick() {
  if (MasterModeController* controller = MasterModeController::Instance())
    controller->OnOfflineModeClick();
}

void MasterModeLink::RestoreDifficulty() {
  if (MasterModeController* controller = MasterModeController::Instance())
    controller->RestoreDifficulty();
}

}  // namespace quarzel
