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

  // Frames per connection (token bucket: refill per second, burst).
  double messagesPerSecond = 100;
  double messageBurst = 200;
  // Frames per address over all its connections, kept across reconnects. Generous: many
  // honest players share one carrier-NAT address.
  double addressMessagesPerSecond = 400;
  double addressMessageBurst = 800;
  // Frames per signed-in account over all its connections, kept across reconnects.
  double accountMessagesPerSecond = 100;
  double accountMessageBurst = 200;

  // Failed lookups of a room by name (private room keys are guessed this way), per account
  // and per address, kept across reconnects.
  double accountGuessesPerSecond = 0.5;
  double accountGuessBurst = 10;
  double addressGuessesPerSecond = 1;
  double addressGuessBurst = 30;

  // Addresses and accounts each of the shared buckets remembers; the least recently used
  // go first.
  std::size_t maxLimiterKeys = 50000;
};

}  // namespace quarzel::server
