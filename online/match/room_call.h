#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "online/rooms/room_records.h"

namespace quarzel::online {

// Remote calls are the room service's records (`RoomCall`, stamped by the service with
// its sender's actor number, and `RoomValue`: null, bool, 32-bit int or string).
using RoomArgs = std::vector<RoomValue>;

// The fixed view ids of the two scene views every device has: the seats of GameSetup and
// the online match screen's object, through which the match messages travel.
inline constexpr int kSeatViewId = 1;
inline constexpr int kMatchViewId = 2;

// Argument readers: nullopt when the argument is missing or of another type.
std::optional<std::int32_t> IntArg(const RoomArgs& args, std::size_t index);
std::optional<std::string> StringArg(const RoomArgs& args, std::size_t index);
// A string or null (null reads as an empty string); nullopt for any other type.
std::optional<std::string> StringOrNullArg(const RoomArgs& args, std::size_t index);

}  // namespace quarzel::online
