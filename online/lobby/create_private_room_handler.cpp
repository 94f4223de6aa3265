/*
 * Requests a private room under the typed key once the key is non-empty and the inherited fee
 * check passes; both refusals still play the button sound.
 */
#include "online/lobby/create_private_room_handler.h"

#include "online/lobby/lobby_shell.h"
#include "online/lobby/lobby_texts.h"
#include "online/network/network_manager.h"

namespace quarzel {

void CreatePrivateRoomHandler::OnEnable() {
  CreateRoomHandler::OnEnable();
  SetText(roomKeyInputTextField, "");
}

void CreatePrivateRoomHandler::OnCreatePrivateRoomButtonClick() {
  const std::string key = GetText(roomKeyInputTextField);
  if (key.empty()) {
    shell.ShowLobbyError(kEnterRoomKey);
  } else if (CheckInputField()) {
    // The fee is recorded before the request goes out, and is recorded even when there is no
    // network manager to send it.
    shell.SetMatchEntryFee(Fee());
    if (auto* network = NetworkManager::Instance())
      network->CreatePrivateRoom(key, 2, GetText(entryKeyInputTextField));
  }
  shell.ButtonSound();
}

void CreatePrivateRoomHandler::OnInputFieldValueChanged() {
  shell.HideLobbyMessage();
}

}  // namespace quarzel
