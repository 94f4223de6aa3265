#pragma once

#include <string>
#include <vector>

#include "online/match/room_call.h"

namespace quarzel::online {

struct RoomMember {
  int actorNumber = 0;
  std::string nickName;
};

// What the online match and the seats need of the room this device is in. The app wires
// it onto the room service's client; tests give an in-process relay.
class MatchRoom {
 public:
  virtual ~MatchRoom() = default;
  // Sends a call by name to every device (this one included, in the room's order) or to
  // the others; a kept call is also delivered to devices that arrive later.
  virtual void SendCall(int viewId, const std::string& method, RoomArgs args, RpcTarget target,
                        bool kept) = 0;
  virtual bool InRoom() const = 0;
  virtual int OwnActorNumber() const = 0;
  // This device's player name in the room: its seat name once it has claimed one.
  virtual std::string OwnNickName() const = 0;
  virtual void SetOwnNickName(const std::string& nickName) = 0;
  virtual bool IsMasterClient() const = 0;
  virtual int MasterActorNumber() const = 0;
  // The players in the room in the order the service admitted them.
  virtual std::vector<RoomMember> Players() const = 0;
  virtual int MaxPlayers() const = 0;
  virtual bool IsOpen() const = 0;
  // The room's "entryfee" property; 0 when it has none.
  virtual int EntryFee() const = 0;
  // Closes the room to new players; it stays listed.
  virtual void CloseRoom() = 0;
};

}  // namespace quarzel::online
