/*
 * Sends the typed key to the network manager as a join request, or shows the create panel's
 * missing-key message when the field is empty. Editing the field hides the lobby message.
 */
#include "online/lobby/join_private_room_handler.h"

#include "online/lobby/create_private_room_handler.h"
#include "online/lobby/lobby_shell.h"
#include "online/lobby/lobby_texts.h"
#include "online/network/network_manager.h"

namespace quarzel {

void JoinPrivateRoomHandler::OnEnable() {
  SetText(roomKeyInputTextField, "");
}

void JoinPrivateRoomHandler::OnJoinPrivateRoomButtonClick() {
  const std::string key = GetText(roomKeyInputTextField);
  if (key.empty()) {
    shell.ShowLobbyError(CreatePrivateRoomHandler::kEnterRoomKey);
  } else if (auto* network = NetworkManager::Instance()) {
    // Only the key is sent; no fee is checked or recorded in this handler.
    network->JoinPrivateRoom(key);
  }
  shell.ButtonSound();
}

void JoinPrivateRoomHandler::OnInputFieldValueChanged() {
  shell.HideLobbyMessage();
}

}  // namespace quarzel
