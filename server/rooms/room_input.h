#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/rooms/room_limits.h"

namespace quarzel::server {

// Reads the fields of a client message by the rules of the room protocol. Each reader
// throws RoomRefusal (BadMessage, BadName, PropertiesTooLarge) for a field that breaks
// them, so a handler reads all its fields before it changes anything.
class RoomInput {
 public:
  explicit RoomInput(const RoomLimits& limits) : limits(limits) {}

  // A required name field; `what` says what it names in the refusal ("room names").
  std::string Name(const nlohmann::json& message, const char* key, const char* what,
                   bool mayBeEmpty = false) const;
  std::int32_t Int(const nlohmann::json& message, const char* key) const;
  bool Bool(const nlohmann::json& message, const char* key, bool fallback) const;
  std::optional<bool> OptionalBool(const nlohmann::json& message, const char* key) const;
  // One of `choices`, required.
  std::string Choice(const nlohmann::json& message, const char* key,
                     const std::vector<std::string>& choices) const;
  // An optional array of values (ints, strings, booleans, null); [] when absent.
  nlohmann::json Values(const nlohmann::json& message, const char* key) const;
  // A required array of exactly `count` finite numbers.
  nlohmann::json Numbers(const nlohmann::json& message, const char* key, std::size_t count) const;
  // An optional object of room properties; {} when absent. With `nullDeletes`, a null
  // value is kept in the result to mark a key to delete.
  nlohmann::json Properties(const nlohmann::json& message, const char* key, bool nullDeletes) const;
  // An optional array of distinct property keys; [] when absent.
  std::vector<std::string> Keys(const nlohmann::json& message, const char* key) const;
  // Refuses a whole property set past the key or size bound.
  void CheckPropertyBounds(const nlohmann::json& properties) const;

 private:
  void CheckName(const std::string& text, const std::string& what, bool mayBeEmpty) const;
  void CheckValue(const nlohmann::json& value, const std::string& where, bool mayBeNull) const;

  const RoomLimits& limits;
};

}  // namespace quarzel::server
