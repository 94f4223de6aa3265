/*
 * Reads typed values out of a room's property map.
 */
#include "online/rooms/room_records.h"

namespace quarzel {
namespace {

template <typename T>
std::optional<T> Property(const RoomProperties& properties, const std::string& key) {
  const auto it = properties.find(key);
  if (it == properties.end())
    return std::nullopt;
  // The stored type must match exactly, without conversion: a bool true read as an integer gives
  // nothing, just like a missing key.
  if (const T* value = std::get_if<T>(&it->second))
    return *value;
  return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> IntProperty(const RoomProperties& properties, const std::string& key) {
  return Property<std::int32_t>(properties, key);
}

std::optional<bool> BoolProperty(const RoomProperties& properties, const std::string& key) {
  return Property<bool>(properties, key);
}

}  // namespace quarzel
