/*
 * Fills a room list row from a room record and keeps a copy, because the join click comes later
 * and needs the room's name.
 */
#include "online/lobby/room_element.h"

#include "online/lobby/lobby_shell.h"
#include "online/lobby/lobby_texts.h"
#include "online/network/network_manager.h"
#include "platform/engine/game_object.h"

namespace quarzel {

void RoomElement::SetUpRoomInfo(const RoomInfo& info) {
  roomInfo = info;
  SetText(playersStatus,
          "PLAYERS: " + std::to_string(info.playerCount) + "/" + std::to_string(info.maxPlayers));
  // A room without the fee property shows 0; the join click reads this label back and sends its
  // text with the name.
  SetText(entryFee,
          std::to_string(IntProperty(info.customProperties, kEntryFeeProperty).value_or(0)));
  // Only a closed room is judged by its player count; a closed room with any count but 1 or 2
  // keeps the status text it had.
  if (info.isOpen) {
    SetText(roomStatus, "WAITING");
  } else if (info.playerCount == 2) {
    SetText(roomStatus, "PLAYING");
  } else if (info.playerCount == 1) {
    SetText(roomStatus, "GAME COMPLETED");
  }
  if (auto button = joinButton.lock())
    button->SetActive(info.isOpen);
}

void RoomElement::OnJoinRoomButtonClick() {
  if (auto* network = NetworkManager::Instance())
    network->JoinPublicRoom(roomInfo.name, GetText(entryFee));
  shell.ButtonSound();
}

}  // namespace quarzel
