/*
 * Holds a join back until the player agrees: SetupNotification keeps the key and shows the fee,
 * then JoinRoom sends that key or OnNoButtonClick drops the question.
 */
#include "online/lobby/private_join_room_confirmation.h"

#include "online/lobby/lobby_shell.h"
#include "online/lobby/lobby_texts.h"
#include "online/network/network_manager.h"
#include "platform/engine/single_instance.h"

namespace quarzel {

PrivateJoinRoomConfirmation* PrivateJoinRoomConfirmation::Instance() {
  return SingleInstance<PrivateJoinRoomConfirmation>::Get();
}

void PrivateJoinRoomConfirmation::Awake() {
  SingleInstance<PrivateJoinRoomConfirmation>::Claim(*this);
}

void PrivateJoinRoomConfirmation::SetupNotification(const std::string& key, int coins) {
  SetText(ShowCoins, "The entry fee for this room is " + std::to_string(coins) +
                         ". Do you want to join this room");
  // A later call replaces the key, so a yes joins the room asked about last.
  roomKey = key;
  SetActive(ConfirmationPannel, true);
}

void PrivateJoinRoomConfirmation::JoinRoom() {
  SetActive(ConfirmationPannel, false);
  // The loading screen goes up before the request, and also when there is no network manager to
  // take it.
  shell.ShowLoadingScreen();
  if (auto* network = NetworkManager::Instance())
    network->JoinRoom(roomKey);
  shell.ButtonSound();
}

void PrivateJoinRoomConfirmation::OnNoButtonClick() {
  SetActive(ConfirmationPannel, false);
  shell.ButtonSound();
}

}  // namespace quarzel
