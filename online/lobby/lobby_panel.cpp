/*
 * Hides the panel's own object, then resets the lobby around it through the shell.
 */
#include "online/lobby/lobby_panel.h"

#include "online/lobby/lobby_shell.h"
#include "platform/engine/game_object.h"

namespace quarzel {

void LobbyPanel::OnCloseButtonClick() {
  Object().SetActive(false);
  shell.HideLobbyMessage();
  shell.ShowBannerAd();
  shell.ButtonSound();
}

}  // namespace quarzel
