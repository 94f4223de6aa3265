#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarzel::online {

// One argument of a remote call: null, a 32-bit signed integer, a string or a bool.
using RoomValue = std::variant<std::monostate, std::int32_t, std::string, bool>;
using RoomArgs = std::vector<RoomValue>;

enum class CallTarget { All, Others };

// A remote call as the room service delivers it: the network view it is addressed to,
// the name that finds its handler, its arguments, and the actor number the service
// stamped on it (the sender's, never a value the sender chose).
struct RoomCall {
  int viewId = 0;
  std::string method;
  RoomArgs args;
  int sender = 0;
};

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
