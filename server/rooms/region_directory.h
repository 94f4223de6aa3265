#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/metrics.h"
#include "server/rooms/lobby.h"
#include "server/rooms/room.h"
#include "server/rooms/room_limits.h"

namespace quarzel::server {

// The rooms of one region by name, and the region's lobby. Lock order: the directory,
// then a room, then the lobby; a room never reaches back into the directory.
class RegionDirectory {
 public:
  RegionDirectory(std::string region, const RoomLimits& limits, Metrics& metrics);

  const std::string& Region() const { return region; }
  Lobby& RoomLobby() { return lobby; }

  // Creates the room with `peer` as its first player and master client (RoomNameTaken,
  // RegionFull, or a refusal of the room's own checks).
  std::shared_ptr<Room> Create(RoomSettings settings, const std::shared_ptr<WebSocketPeer>& peer,
                               const std::string& nickname, const nlohmann::json& id);
  // The live room of that exact name, or null.
  std::shared_ptr<Room> Find(const std::string& name);
  // Every live room, oldest first.
  std::vector<std::shared_ptr<Room>> ByAge();
  // Drops a room that has ended.
  void Forget(const std::shared_ptr<Room>& room);

 private:
  const std::string region;
  const RoomLimits& limits;
  Metrics& metrics;
  Lobby lobby;
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Room>> rooms;
  std::uint64_t nextOrder = 1;
};

}  // namespace quarzel::server
