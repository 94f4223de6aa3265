#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/core/metrics.h"
#include "server/http/web_socket_service.h"
#include "server/rooms/lobby.h"
#include "server/rooms/room_limits.h"

namespace quarzel::server {

struct RoomSettings {
  std::string name;
  int maxPlayers = 2;
  bool isOpen = true;
  bool isVisible = true;
  nlohmann::json properties = nlohmann::json::object();
  std::vector<std::string> lobbyProperties;
};

// One room: its players, master client, properties, scene and kept log. Every change and
// every relayed message happens under the room's one mutex and is sent to the members
// while it is held, which gives the room one order of events on every member. Operations
// throw RoomRefusal before changing anything.
class Room {
 public:
  Room(RoomSettings settings, std::uint64_t order, const std::string& region, Lobby& lobby,
       const RoomLimits& limits, Metrics& metrics);

  const std::string& Name() const { return settings.name; }
  // Age in the region: a lower order is an older room.
  std::uint64_t Order() const { return order; }
  // True once the last player has left; an ended room takes no one.
  bool Ended() const { return ended; }

  // Adds a player and sends it `joinedRoom` (with `id`), then the kept log; the others get
  // `playerJoined`. With `onlyListed`, a room that is not listed refuses (random join).
  int Enter(const std::shared_ptr<WebSocketPeer>& peer, const std::string& nickname, bool created,
            bool onlyListed, const nlohmann::json& id);
  // Removes a player; with `tell` it gets `leftRoom` (with `id`). True when the room ended.
  bool Leave(const WebSocketPeer* peer, bool tell, const nlohmann::json& id);
  void SetNickname(const WebSocketPeer* peer, const std::string& nickname);
  // `changes` is validated; null values delete keys. Master client only.
  void SetProperties(const WebSocketPeer* peer, const nlohmann::json& changes,
                     const class RoomInput& input);
  void SetOptions(const WebSocketPeer* peer, std::optional<bool> isOpen,
                  std::optional<bool> isVisible);
  void LoadScene(const WebSocketPeer* peer, std::int32_t scene);
  void Call(const WebSocketPeer* peer, std::int32_t viewId, const std::string& method,
            nlohmann::json args, bool toOthers, bool kept);
  void Instantiate(const WebSocketPeer* peer, const std::string& prefab, nlohmann::json position,
                   nlohmann::json rotation, nlohmann::json data);
  // The "entryfee" property when it is an integer, else null.
  nlohmann::json EntryFee() const;

 private:
  struct Member {
    int actorNumber;
    std::string nickname;
    const WebSocketPeer* raw;
    std::weak_ptr<WebSocketPeer> peer;
  };

  Member& MemberOf(const WebSocketPeer* peer);
  void RequireMaster(const Member& member) const;
  // Numbers `event` with the next seq and sends it to every member but `except`; returns
  // the text sent. With `keep`, the event also goes to the kept log, or is refused (and
  // not numbered) when the log is full.
  std::string Broadcast(nlohmann::json event, const WebSocketPeer* except, bool keep = false);
  // Tells every member the room's flags and properties after a change by `actorNumber`,
  // and the lobby its entry.
  void RoomChanged(int actorNumber);
  nlohmann::json State() const;
  nlohmann::json Players() const;
  void PublishListing();

  RoomSettings settings;
  const std::uint64_t order;
  const std::string regionLabel;
  Lobby& lobby;
  const RoomLimits& limits;
  Metrics& metrics;
  const std::shared_ptr<std::atomic<std::int64_t>> relayed;

  mutable std::mutex mutex;
  std::vector<Member> members;  // in order of arrival
  int nextActorNumber = 1;
  int masterActorNumber = 0;
  std::int64_t seq = 0;
  std::optional<std::int32_t> scene;
  std::int32_t nextViewId = 1000;
  std::vector<std::string> keptLog;
  std::size_t keptBytes = 0;
  bool listed = false;
  nlohmann::json listedEntry;
  std::atomic<bool> ended{false};
};

}  // namespace quarzel::server
