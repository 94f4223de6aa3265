/*
 * Holds the rooms of a region by name under one mutex and numbers them by age. Create adds a room,
 * Find and ByAge hand out shared pointers to rooms that have not ended, and Forget removes one
 * after its last player has left. A room may end at any time after it was handed out, so callers
 * must expect Enter to refuse.
 */
#include "server/rooms/region_directory.h"

#include <algorithm>

#include "server/rooms/room_refusal.h"

namespace quarzel::server {

RegionDirectory::RegionDirectory(std::string regionIn, const RoomLimits& limits, Metrics& metrics)
    : region(std::move(regionIn)), limits(limits), metrics(metrics), lobby(limits.roomListBatch, limits.maxLobbyPending) {}

std::shared_ptr<Room> RegionDirectory::Create(RoomSettings settings,
                                              const std::shared_ptr<WebSocketPeer>& peer,
                                              const std::string& nickname,
                                              const nlohmann::json& id) {
  std::lock_guard lock(mutex);
  const auto it = rooms.find(settings.name);
  // An ended room may still sit here for a moment before its last player forgets it.
  const bool replacing = it != rooms.end() && it->second->Ended();
  if (it != rooms.end() && !replacing)
    throw RoomRefusal("RoomNameTaken", "A room with this name already exists");
  if (!replacing && rooms.size() >= limits.maxRoomsPerRegion)
    throw RoomRefusal("RegionFull", "Too many rooms in this region, try again later");
  const std::string name = settings.name;
  auto room =
      std::make_shared<Room>(std::move(settings), nextOrder++, region, lobby, limits, metrics);
  // Enter comes before the room is stored, so a refusal leaves the map and the gauge as they were.
  room->Enter(peer, nickname, true, false, id);
  rooms[name] = room;
  // A replaced room hands its place in the gauge to the new one, because Forget will not count it
  // down.
  if (!replacing)
    metrics.AddGauge("quarzel_rooms", "region=\"" + region + "\"", 1);
  return room;
}

std::shared_ptr<Room> RegionDirectory::Find(const std::string& name) {
  std::lock_guard lock(mutex);
  const auto it = rooms.find(name);
  return it == rooms.end() || it->second->Ended() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Room>> RegionDirectory::ByAge() {
  std::vector<std::shared_ptr<Room>> live;
  {
    std::lock_guard lock(mutex);
    for (const auto& [name, room] : rooms) {
      if (!room->Ended())
        live.push_back(room);
    }
  }
  std::sort(live.begin(), live.end(),
            [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
  return live;
}

void RegionDirectory::Forget(const std::shared_ptr<Room>& room) {
  std::lock_guard lock(mutex);
  const auto it = rooms.find(room->Name());
  // The name may by now belong to a newer room, which must stay.
  if (it != rooms.end() && it->second == room) {
    rooms.erase(it);
    metrics.AddGauge("quarzel_rooms", "region=\"" + region + "\"", -1);
  }
}

}  // namespace quarzel::server
