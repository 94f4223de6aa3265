/*
 * Adapts the network manager to the interface the match uses. Outgoing calls and room questions
 * are forwarded straight to it, and incoming calls arrive through a subscription made in the
 * constructor. No room state is cached, so each answer reflects the manager at that moment, and
 * the manager must outlive this object.
 */
#include "online/match/network_match_room.h"

#include "online/network/network_manager.h"

namespace quarzel::online {

NetworkMatchRoom::NetworkMatchRoom(NetworkManager& networkIn) : network(networkIn) {
  // The callback captures this object's address, which a copy would not share. It looks at deliver
  // on each call, so deliver may be set after construction; calls received before that are
  // dropped.
  callSubscription = network.callReceived.Subscribe([this](const RoomCall& call) {
    if (deliver)
      deliver(call);
  });
}

void NetworkMatchRoom::SendCall(int viewId, const std::string& method, RoomArgs args,
                                RpcTarget target, bool kept) {
  // RPC takes the target and the kept flag before the arguments, unlike SendCall.
  network.RPC(viewId, method, target, kept, args);
}

bool NetworkMatchRoom::InRoom() const {
  return network.InRoom();
}

int NetworkMatchRoom::OwnActorNumber() const {
  return network.LocalActorNumber();
}

std::string NetworkMatchRoom::OwnNickName() const {
  return network.NickName();
}

void NetworkMatchRoom::SetOwnNickName(const std::string& nickName) {
  network.SetNickName(nickName);
}

bool NetworkMatchRoom::IsMasterClient() const {
  return network.IsMasterClient();
}

int NetworkMatchRoom::MasterActorNumber() const {
  const RoomState* room = network.CurrentRoom();
  // Outside a room there is no state to read, so the actor number falls back to 0.
  return room != nullptr ? room->masterActor : 0;
}

std::vector<RoomMember> NetworkMatchRoom::Players() const {
  std::vector<RoomMember> out;
  // Members are copied out in the order PlayerList gives them.
  for (const RoomPlayer& p : network.PlayerList())
    out.push_back(RoomMember{p.actorNumber, p.nickName});
  return out;
}

int NetworkMatchRoom::MaxPlayers() const {
  const RoomState* room = network.CurrentRoom();
  return room != nullptr ? room->maxPlayers : 0;
}

bool NetworkMatchRoom::IsOpen() const {
  const RoomState* room = network.CurrentRoom();
  return room != nullptr && room->isOpen;
}

int NetworkMatchRoom::EntryFee() const {
  const RoomState* room = network.CurrentRoom();
  if (room == nullptr)
    return 0;
  // Both having no room and having no fee property come out as 0, so callers can't tell them apart
  // here.
  return IntProperty(room->customProperties, kEntryFeeProperty).value_or(0);
}

void NetworkMatchRoom::CloseRoom() {
  network.CloseRoom();
}

}  // namespace quarzel::online
