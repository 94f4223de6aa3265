/*
 * Reads typed arguments from a remote call, checking index and held type first, so a malformed
 * call gives nullopt instead of an exception.
 */
#include "online/match/room_call.h"

namespace quarzel::online {

std::optional<std::int32_t> IntArg(const RoomArgs& args, std::size_t index) {
  if (index >= args.size())
    return std::nullopt;
  if (const auto* value = std::get_if<std::int32_t>(&args[index]))
    return *value;
  return std::nullopt;
}

std::optional<std::string> StringArg(const RoomArgs& args, std::size_t index) {
  if (index >= args.size())
    return std::nullopt;
  if (const auto* value = std::get_if<std::string>(&args[index]))
    return *value;
  return std::nullopt;
}

std::optional<std::string> StringOrNullArg(const RoomArgs& args, std::size_t index) {
  if (index >= args.size())
    return std::nullopt;
  // Null has to be caught here, because StringArg gives nullopt for it.
  if (std::holds_alternative<std::monostate>(args[index]))
    return std::string();
  return StringArg(args, index);
}

}  // namespace quarzel::online
