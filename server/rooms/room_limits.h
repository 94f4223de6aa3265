#pragma once

#include <cstddef>

namespace quarzel::server {

// The bounds of the room service; docs/room-protocol.md states the defaults.
struct RoomLimits {
  std::size_t maxNameCharacters = 64;
  std::size_t maxStringBytes = 4096;
  std::size_t maxValues = 32;
  std::size_t maxPropertyKeys = 32;
  std::size_t maxPropertyBytes = 4096;
  std::size_t maxLobbyProperties = 8;
  std::size_t maxKeptEntries = 512;
  std::size_t maxKeptBytes = std::size_t{256} * 1024;
  std::size_t maxRoomsPerRegion = 10000;
  std::size_t roomListBatch = 100;
  // Rooms changed since a lobby member last read; past it the member is not reading.
  std::size_t maxLobbyPending = 10000;
  double messagesPerSecond = 100;
  double messageBurst = 200;
};

}  // namespace quarzel::server
