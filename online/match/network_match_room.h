#pragma once

#include "online/match/match_room.h"
#include "platform/engine/event.h"

namespace quarzel {
class NetworkManager;
}

namespace quarzel::online {

// The match's room on the device's room client: calls, players, master client, seat name,
// the open flag and the "entryfee" property of the room NetworkManager is in. Received
// calls are handed to `deliver` for as long as this object lives.
class NetworkMatchRoom : public MatchRoom {
 public:
  explicit NetworkMatchRoom(NetworkManager& network);
  NetworkMatchRoom(const NetworkMatchRoom&) = delete;
  NetworkMatchRoom& operator=(const NetworkMatchRoom&) = delete;

  std::function<void(const RoomCall&)> deliver;

  void SendCall(int viewId, const std::string& method, RoomArgs args, RpcTarget target,
                bool kept) override;
  bool InRoom() const override;
  int OwnActorNumber() const override;
  std::string OwnNickName() const override;
  void SetOwnNickName(const std::string& nickName) override;
  bool IsMasterClient() const override;
  int MasterActorNumber() const override;
  std::vector<RoomMember> Players() const override;
  int MaxPlayers() const override;
  bool IsOpen() const override;
  int EntryFee() const override;
  void CloseRoom() override;

 private:
  NetworkManager& network;
  Subscription callSubscription;
};

}  // namespace quarzel::online
