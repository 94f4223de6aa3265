/*
 * Lets several devices share one room inside a single process, with no network. A call enters
 * through SendCall on a device's RelayRoom, which hands it to the shared Relay; the Relay records
 * it and queues it on the recipients' engines, and it comes out through the deliver callback once
 * that queue runs. Room facts such as the master or the fee are read from the Relay at the moment
 * of asking, so the devices see a change together.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/match/match_room.h"
#include "platform/engine/engine.h"

namespace quarzel::testing {

class RelayRoom;

// An in-process room service: admits devices with increasing actor numbers, stamps
// every call with its sender's actor number, puts all calls of the room in one order
// and posts each to the recipients' frame loops; kept calls reach later arrivals.
class Relay {
 public:
  int maxPlayers = 2;
  bool open = true;
  int entryFee = 100;
  // Every call sent, in the room's order (sender stamped).
  std::vector<RoomCall> sent;

  void Join(RelayRoom& device);
  void Leave(RelayRoom& device);
  void Send(RelayRoom& from, RoomCall call, RpcTarget target, bool kept);
  std::vector<online::RoomMember> Players() const;
  // The member longest in the room is master, since members stay in join order: when actor 1
  // leaves, actor 2 takes over. An empty room gives 0, which no joined device has because numbers
  // start at 1.
  int MasterActor() const { return members.empty() ? 0 : members.front().actorNumber; }
  bool InRoom(const RelayRoom& device) const;

 private:
  struct Member {
    int actorNumber;
    RelayRoom* device;
  };
  struct Kept {
    RoomCall call;
    RpcTarget target;
  };
  void Post(RelayRoom& to, const RoomCall& call);
  std::vector<Member> members;
  // Nothing is dropped from here when a sender leaves, so late arrivals still get its kept calls.
  std::vector<Kept> kept;
  int nextActor = 1;
};

class RelayRoom : public online::MatchRoom {
 public:
  RelayRoom(Relay& relay, Engine& engine) : relay(relay), engine(engine) {}

  // Where this device's frame loop hands each received call.
  std::function<void(const RoomCall&)> deliver;
  int actorNumber = 0;
  std::string nickName;
  bool left = false;

  void SendCall(int viewId, const std::string& method, online::RoomArgs args,
                RpcTarget target, bool keep) override {
    if (left)
      return;
    relay.Send(*this, RoomCall{viewId, method, std::move(args), 0}, target, keep);
  }
  bool InRoom() const override { return relay.InRoom(*this); }
  int OwnActorNumber() const override { return actorNumber; }
  std::string OwnNickName() const override { return nickName; }
  void SetOwnNickName(const std::string& name) override { nickName = name; }
  bool IsMasterClient() const override { return relay.MasterActor() == actorNumber; }
  int MasterActorNumber() const override { return relay.MasterActor(); }
  std::vector<online::RoomMember> Players() const override { return relay.Players(); }
  int MaxPlayers() const override { return relay.maxPlayers; }
  bool IsOpen() const override { return relay.open; }
  int EntryFee() const override { return relay.entryFee; }
  void CloseRoom() override { relay.open = false; }

  Engine& GetEngine() { return engine; }

 private:
  Relay& relay;
  Engine& engine;
};

// Queues a copy of the call and checks left only when the queued work runs, so calls still waiting
// when a device leaves are dropped. The device is held by bare pointer and must outlive its queued
// work.
inline void Relay::Post(RelayRoom& to, const RoomCall& call) {
  RelayRoom* target = &to;
  to.GetEngine().Queue().Post([target, call] {
    if (!target->left && target->deliver)
      target->deliver(call);
  });
}

inline void Relay::Join(RelayRoom& device) {
  device.actorNumber = nextActor++;
  device.left = false;
  members.push_back(Member{device.actorNumber, &device});
  for (const Kept& k : kept) {
    // A rejoining device has a fresh number by now, so its own earlier kept calls come back to it
    // as well, even those sent to Others.
    if (k.target == RpcTarget::All || k.call.senderActor != device.actorNumber)
      Post(device, k.call);
  }
}

inline void Relay::Leave(RelayRoom& device) {
  device.left = true;
  members.erase(std::remove_if(members.begin(), members.end(),
                               [&](const Member& m) { return m.device == &device; }),
                members.end());
}

inline void Relay::Send(RelayRoom& from, RoomCall call, RpcTarget target,
                        bool keep) {
  // Stamped first, because the record, the kept copy and the posted calls are all taken from this
  // one, and SendCall passes the sender as 0.
  call.senderActor = from.actorNumber;
  sent.push_back(call);
  if (keep)
    kept.push_back(Kept{call, target});
  for (const Member& m : members) {
    if (target == RpcTarget::Others && m.device == &from)
      continue;
    Post(*m.device, call);
  }
}

inline std::vector<online::RoomMember> Relay::Players() const {
  std::vector<online::RoomMember> out;
  for (const Member& m : members)
    out.push_back(online::RoomMember{m.actorNumber, m.device->nickName});
  return out;
}

inline bool Relay::InRoom(const RelayRoom& device) const {
  return std::any_of(members.begin(), members.end(),
                     [&](const Member& m) { return m.device == &device; });
}

}  // namespace quarzel::testing
