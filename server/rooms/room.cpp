/*
 * Runs one room: who is in it, who is master, its settings, and the events its members receive.
 * Public operations take the mutex, find the calling member, check its rights, change state and
 * hand an event to Broadcast, which numbers it and sends it out. Events marked as kept are also
 * logged and replayed to later arrivals by Enter. PublishListing then brings the lobby into line
 * where the change can affect the listing. The private helpers rely on the caller holding the
 * mutex.
 */
#include "server/rooms/room.h"

#include <algorithm>

#include "server/core/json_text.h"
#include "server/rooms/room_answer.h"
#include "server/rooms/room_input.h"
#include "server/rooms/room_refusal.h"

namespace quarzel::server {

using nlohmann::json;

Room::Room(RoomSettings settingsIn, std::uint64_t order, const std::string& region, Lobby& lobby,
           const RoomLimits& limits, Metrics& metrics)
    : settings(std::move(settingsIn)),
      order(order),
      regionLabel("region=\"" + region + "\""),
      lobby(lobby),
      limits(limits),
      metrics(metrics),
      relayed(metrics.FastCounter("quarzel_room_messages_relayed_total", regionLabel)) {}

// Admits a player and brings it up to date: first the room's state, then the kept events, then its
// arrival is told to the others. The mutex is held throughout, so no live event can come between
// these.
int Room::Enter(const std::shared_ptr<WebSocketPeer>& peer, const std::string& nickname,
                bool created, bool onlyListed, const json& id) {
  std::lock_guard lock(mutex);
  // The creator skips the checks, so a room created as closed can still be entered by the player
  // who made it.
  if (!created) {
    if (ended)
      throw RoomRefusal("RoomNotFound", "This room does not exist");
    if (onlyListed && !listed)
      throw RoomRefusal("NoRoomAvailable", "No open room to join");
    if (!settings.isOpen)
      throw RoomRefusal("RoomClosed", "This room is closed");
    if (members.size() >= static_cast<std::size_t>(settings.maxPlayers))
      throw RoomRefusal("RoomFull", "This room is full");
  }

  // A player in a room gets no room lists until it leaves.
  lobby.RemoveMember(peer.get());
  // Numbers go up and are not reused, so a player who leaves and returns is a new actor.
  const int actorNumber = nextActorNumber++;
  members.push_back({actorNumber, nickname, peer.get(), peer});
  if (created)
    masterActorNumber = actorNumber;
  metrics.AddGauge("quarzel_room_players", regionLabel, 1);

  // The seq sent is that of the latest event, and the state already reflects it. If it is 7, the
  // next broadcast carries 8.
  peer->Send(DumpJson(AnswerWithId({{"op", "joinedRoom"},
                                    {"created", created},
                                    {"actorNumber", actorNumber},
                                    {"seq", seq},
                                    {"room", State()}},
                                   id)));
  // Replayed texts keep their original seq, which is not above the one just sent.
  for (const std::string& text : keptLog)
    peer->Send(text);
  if (!created) {
    // The newcomer is left out because the state it received already lists it.
    Broadcast({{"op", "playerJoined"},
               {"player", {{"actorNumber", actorNumber}, {"nickname", nickname}}}},
              peer.get());
  }
  PublishListing();
  return actorNumber;
}

// Returns true just when the last player has left and the room has ended. A connection that is not
// a member gives false and changes nothing.
bool Room::Leave(const WebSocketPeer* peer, bool tell, const json& id) {
  std::lock_guard lock(mutex);
  const auto it =
      std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.raw == peer; });
  if (it == members.end())
    return false;
  // Copied now because erasing the member invalidates the iterator.
  const int actorNumber = it->actorNumber;
  if (tell) {
    if (const auto live = it->peer.lock())
      live->Send(DumpJson(AnswerWithId({{"op", "leftRoom"}, {"name", settings.name}}, id)));
  }
  members.erase(it);
  metrics.AddGauge("quarzel_room_players", regionLabel, -1);
  if (members.empty()) {
    // Set before publishing, since PublishListing withdraws the room when it sees this flag. From
    // then on Enter refuses joiners.
    ended = true;
    PublishListing();
    return true;
  }
  Broadcast({{"op", "playerLeft"}, {"actorNumber", actorNumber}}, nullptr);
  // If actors 1, 2 and 3 came in that order and 2 has gone, the departure of 1 makes 3 the master.
  // The others hear of the departure before the change.
  if (actorNumber == masterActorNumber) {
    // Members are kept in order of arrival: the first is the one present longest.
    masterActorNumber = members.front().actorNumber;
    Broadcast({{"op", "masterChanged"}, {"actorNumber", masterActorNumber}}, nullptr);
  }
  PublishListing();
  return false;
}

void Room::SetNickname(const WebSocketPeer* peer, const std::string& nickname) {
  std::lock_guard lock(mutex);
  Member& member = MemberOf(peer);
  member.nickname = nickname;
  Broadcast({{"op", "playerChanged"}, {"actorNumber", member.actorNumber}, {"nickname", nickname}},
            nullptr);
}

void Room::SetProperties(const WebSocketPeer* peer, const json& changes, const RoomInput& input) {
  std::lock_guard lock(mutex);
  const Member& member = MemberOf(peer);
  RequireMaster(member);
  // Changes are merged into a copy, so a failed bounds check leaves the room as it was. A null
  // removes its key: {"a":1,"b":2} changed by {"a":null,"c":3} becomes {"b":2,"c":3}.
  json merged = settings.properties;
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null())
      merged.erase(key);
    else
      merged[key] = value;
  }
  input.CheckPropertyBounds(merged);
  settings.properties = std::move(merged);
  RoomChanged(member.actorNumber);
}

void Room::SetOptions(const WebSocketPeer* peer, std::optional<bool> isOpen,
                      std::optional<bool> isVisible) {
  std::lock_guard lock(mutex);
  const Member& member = MemberOf(peer);
  RequireMaster(member);
  // An option that was not given keeps its current value.
  settings.isOpen = isOpen.value_or(settings.isOpen);
  settings.isVisible = isVisible.value_or(settings.isVisible);
  RoomChanged(member.actorNumber);
}

// Sends the full set of properties and not just the changes, so a client can replace its copy.
void Room::RoomChanged(int actorNumber) {
  Broadcast({{"op", "roomChanged"},
             {"actorNumber", actorNumber},
             {"isOpen", settings.isOpen},
             {"isVisible", settings.isVisible},
             {"properties", settings.properties}},
            nullptr);
  PublishListing();
}

void Room::LoadScene(const WebSocketPeer* peer, std::int32_t sceneIndex) {
  std::lock_guard lock(mutex);
  const Member& member = MemberOf(peer);
  RequireMaster(member);
  // Remembered so that State can tell later arrivals which scene is loaded.
  scene = sceneIndex;
  Broadcast({{"op", "loadScene"}, {"actorNumber", member.actorNumber}, {"scene", sceneIndex}},
            nullptr);
}

// With toOthers the caller does not get its own call back. A kept call that no longer fits the log
// is refused before anyone receives it.
void Room::Call(const WebSocketPeer* peer, std::int32_t viewId, const std::string& method,
                json args, bool toOthers, bool kept) {
  std::lock_guard lock(mutex);
  const Member& member = MemberOf(peer);
  // Counted before it goes out, so that whoever has received it finds it counted.
  relayed->fetch_add(1, std::memory_order_relaxed);
  Broadcast({{"op", "rpc"},
             {"actorNumber", member.actorNumber},
             {"viewId", viewId},
             {"method", method},
             {"args", std::move(args)},
             {"kept", kept}},
            toOthers ? peer : nullptr, kept);
}

void Room::Instantiate(const WebSocketPeer* peer, const std::string& prefab, json position,
                       json rotation, json data) {
  std::lock_guard lock(mutex);
  const Member& member = MemberOf(peer);
  relayed->fetch_add(1, std::memory_order_relaxed);
  // Kept, so that players who join later receive the object as well.
  Broadcast({{"op", "instantiated"},
             {"actorNumber", member.actorNumber},
             {"viewId", nextViewId},
             {"prefab", prefab},
             {"position", std::move(position)},
             {"rotation", std::move(rotation)},
             {"data", std::move(data)}},
            nullptr, true);
  // Raised after the broadcast, so an instantiation refused by a full log does not use up a view
  // id.
  ++nextViewId;
}

json Room::EntryFee() const {
  std::lock_guard lock(mutex);
  const auto it = settings.properties.find("entryfee");
  // A missing fee or one that is not an integer, such as 2.5 or "10", gives null.
  return it != settings.properties.end() && it->is_number_integer() ? *it : json(nullptr);
}

// The reference stays valid just until the member list changes, so use it under the same lock.
Room::Member& Room::MemberOf(const WebSocketPeer* peer) {
  const auto it =
      std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.raw == peer; });
  if (it == members.end())
    throw RoomRefusal("NotInRoom", "You are not in a room");
  return *it;
}

void Room::RequireMaster(const Member& member) const {
  if (member.actorNumber != masterActorNumber)
    throw RoomRefusal("NotMasterClient", "Only the master client can do this");
}

std::string Room::Broadcast(json event, const WebSocketPeer* except, bool keep) {
  // The number is provisional: seq itself moves on after the log check, so a refused event leaves
  // no gap.
  event["seq"] = seq + 1;
  std::string text = DumpJson(event);
  if (keep) {
    // Both limits are tested before anything changes. With 900 of 1000 bytes used, a text of 100
    // still fits and one of 101 is refused.
    if (keptLog.size() >= limits.maxKeptEntries || keptBytes + text.size() > limits.maxKeptBytes) {
      throw RoomRefusal("KeptLogFull", "This room keeps no more messages");
    }
    keptLog.push_back(text);
    keptBytes += text.size();
  }
  ++seq;
  for (const Member& member : members) {
    if (member.raw == except)
      continue;
    // A member whose connection object is gone is skipped here and stays in the list until Leave
    // removes it.
    if (const auto peer = member.peer.lock())
      peer->Send(text);
  }
  return text;
}

json Room::Players() const {
  json players = json::array();
  for (const Member& member : members)
    players.push_back({{"actorNumber", member.actorNumber}, {"nickname", member.nickname}});
  return players;
}

json Room::State() const {
  return {{"name", settings.name},
          {"maxPlayers", settings.maxPlayers},
          {"isOpen", settings.isOpen},
          {"isVisible", settings.isVisible},
          {"properties", settings.properties},
          {"lobbyProperties", settings.lobbyProperties},
          {"masterActorNumber", masterActorNumber},
          {"scene", scene ? json(*scene) : json(nullptr)},
          {"players", Players()}};
}

void Room::PublishListing() {
  const auto privateFlag = settings.properties.find("privateRooom");
  const bool isPrivate = privateFlag != settings.properties.end() && *privateFlag == true;
  if (ended || !settings.isVisible || isPrivate) {
    // Withdrawn once; a room that was not listed has nothing to take back.
    if (listed)
      lobby.Unpublish(order);
    listed = false;
    return;
  }
  json published = json::object();
  // Just the properties named in lobbyProperties reach the lobby, and names without a value are
  // passed over.
  for (const std::string& key : settings.lobbyProperties) {
    const auto it = settings.properties.find(key);
    if (it != settings.properties.end())
      published[key] = *it;
  }
  json entry = {{"name", settings.name},         {"removed", false},
                {"playerCount", members.size()}, {"maxPlayers", settings.maxPlayers},
                {"isOpen", settings.isOpen},     {"properties", std::move(published)}};
  // Skips changes watchers could not see, such as a property that is not published. A room that
  // was withdrawn is sent again even if its entry is the same.
  if (listed && entry == listedEntry)
    return;
  listed = true;
  listedEntry = entry;
  lobby.Publish(order, std::move(entry));
}

}  // namespace quarzel::server
