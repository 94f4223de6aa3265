#pragma once

#include <memory>

#include "online/rooms/room_records.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

class GameObject;
class LobbyShell;

// One row of the public room list: status, players, entry fee and a join button shown
// only while the room is open.
class RoomElement : public Behaviour {
 public:
  explicit RoomElement(LobbyShell& shell) : shell(shell) {}

  RoomInfo roomInfo;
  std::weak_ptr<GameObject> roomStatus;
  std::weak_ptr<GameObject> playersStatus;
  std::weak_ptr<GameObject> entryFee;
  std::weak_ptr<GameObject> joinButton;

  void SetUpRoomInfo(const RoomInfo& info);
  void OnJoinRoomButtonClick();

 private:
  LobbyShell& shell;
};

}  // namespace quarzel
