/*
 * Checks the fields of a client's JSON message and hands them back as C++ values or as checked
 * JSON. A reader finds its key, tests the JSON type and, for names and mixed values, goes on to
 * CheckName or CheckValue; the first broken rule ends the read with a RoomRefusal. Nothing is kept
 * between calls. Properties looks at keys and values one at a time, so a caller that needs the
 * total bounded also calls CheckPropertyBounds on the complete set.
 */
#include "server/rooms/room_input.h"

#include <cmath>
#include <limits>
#include <set>

#include "server/core/json_text.h"
#include "server/rooms/room_refusal.h"

namespace quarzel::server {
namespace {

using nlohmann::json;

// Being noreturn lets a reader use its iterator right after the check, and lets Choice end without
// a return.
[[noreturn]] void Bad(const std::string& message) {
  throw RoomRefusal("BadMessage", message);
}

std::string Quoted(const char* key) {
  return std::string("\"") + key + "\"";
}

// The code points of valid UTF-8 text (the JSON parser has already refused anything else).
std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length. For "é", bytes C3 A9, C3 is below E0, so it takes two bytes:
    // C3 & 1F gives 3, and (3 << 6) | 29 gives E9, one code point.
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t point = length == 1   ? byte
                     : length == 2 ? byte & 0x1F
                     : length == 3 ? byte & 0x0F
                                   : byte & 0x07;
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

}  // namespace

// Length is counted in code points, not bytes: under the default limit, 64 times "é" passes
// although it takes 128 bytes.
void RoomInput::CheckName(const std::string& text, const std::string& what, bool mayBeEmpty) const {
  const std::vector<char32_t> points = CodePoints(text);
  bool fine = (mayBeEmpty || !points.empty()) && points.size() <= limits.maxNameCharacters;
  for (const char32_t point : points) {
    // Refuses 00 to 1F and 7F to 9F, so a line feed (0A) fails and a space (20) passes.
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F))
      fine = false;
  }
  if (!fine) {
    throw RoomRefusal("BadName", what + " are " + (mayBeEmpty ? "0" : "1") + " to " +
                                     std::to_string(limits.maxNameCharacters) +
                                     " characters without control characters");
  }
}

std::string RoomInput::Name(const json& message, const char* key, const char* what,
                            bool mayBeEmpty) const {
  const auto it = message.find(key);
  if (it == message.end() || !it->is_string())
    Bad(Quoted(key) + " must be a string");
  std::string text = it->get<std::string>();
  CheckName(text, what, mayBeEmpty);
  return text;
}

std::int32_t RoomInput::Int(const json& message, const char* key) const {
  const auto it = message.find(key);
  if (it == message.end() || !it->is_number_integer())
    Bad(Quoted(key) + " must be an integer");
  // The parser stores a non-negative integer as unsigned, so the signed branch below gets the
  // negative ones. The test must come before the cast: 18446744073709551615 read as a signed
  // 64-bit value would turn into -1 and pass the range test.
  if (it->is_number_unsigned()) {
    if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
      Bad(Quoted(key) + " must fit in 32 bits");
    return static_cast<std::int32_t>(it->get<std::uint64_t>());
  }
  const std::int64_t value = it->get<std::int64_t>();
  if (value < INT32_MIN || value > INT32_MAX)
    Bad(Quoted(key) + " must fit in 32 bits");
  return static_cast<std::int32_t>(value);
}

bool RoomInput::Bool(const json& message, const char* key, bool fallback) const {
  // The fallback stands in for an absent field only; an explicit null is not a boolean and is
  // refused.
  return OptionalBool(message, key).value_or(fallback);
}

std::optional<bool> RoomInput::OptionalBool(const json& message, const char* key) const {
  const auto it = message.find(key);
  if (it == message.end())
    return std::nullopt;
  if (!it->is_boolean())
    Bad(Quoted(key) + " must be a boolean");
  return it->get<bool>();
}

std::string RoomInput::Choice(const json& message, const char* key,
                              const std::vector<std::string>& choices) const {
  const auto it = message.find(key);
  if (it != message.end() && it->is_string()) {
    for (const std::string& choice : choices) {
      if (*it == choice)
        return choice;
    }
  }
  // Reached when the field is absent, not a string or not in the list; all three get one message,
  // such as "target" must be "all" or "others".
  std::string list;
  for (const std::string& choice : choices)
    list += (list.empty() ? "\"" : " or \"") + choice + "\"";
  Bad(Quoted(key) + " must be " + list);
}

void RoomInput::CheckValue(const json& value, const std::string& where, bool mayBeNull) const {
  if (value.is_boolean() || (mayBeNull && value.is_null()))
    return;
  if (value.is_string()) {
    // Strings are bounded in bytes here, unlike names, and a string of exactly the limit passes.
    if (value.get_ref<const std::string&>().size() > limits.maxStringBytes)
      Bad(where + " holds a string over " + std::to_string(limits.maxStringBytes) + " bytes");
    return;
  }
  if (value.is_number_integer()) {
    const bool fits =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
            : value.get<std::int64_t>() >= INT32_MIN && value.get<std::int64_t>() <= INT32_MAX;
    if (fits)
      return;
    Bad(where + " holds an integer outside 32 bits");
  }
  // Fractions, arrays and objects end up here, so values cannot nest.
  Bad(where + (mayBeNull ? " may hold only integers, strings, booleans and null"
                         : " may hold only integers, strings and booleans"));
}

json RoomInput::Values(const json& message, const char* key) const {
  const auto it = message.find(key);
  if (it == message.end())
    return json::array();
  if (!it->is_array())
    Bad(Quoted(key) + " must be an array");
  if (it->size() > limits.maxValues)
    Bad(Quoted(key) + " holds more than " + std::to_string(limits.maxValues) + " values");
  for (const json& value : *it)
    CheckValue(value, Quoted(key), true);
  return *it;
}

json RoomInput::Numbers(const json& message, const char* key, std::size_t count) const {
  const auto it = message.find(key);
  bool fine = it != message.end() && it->is_array() && it->size() == count;
  if (fine) {
    for (const json& value : *it)
      fine = fine && value.is_number() && std::isfinite(value.get<double>());
  }
  if (!fine)
    Bad(Quoted(key) + " must be an array of " + std::to_string(count) + " numbers");
  return *it;
}

json RoomInput::Properties(const json& message, const char* key, bool nullDeletes) const {
  const auto it = message.find(key);
  if (it == message.end())
    return json::object();
  if (!it->is_object())
    Bad(Quoted(key) + " must be an object");
  // Each key obeys the name rules and may not be empty. A null value passes only with
  // `nullDeletes`.
  for (const auto& [name, value] : it->items()) {
    CheckName(name, "property keys", false);
    CheckValue(value, "property \"" + name + "\"", nullDeletes);
  }
  return *it;
}

std::vector<std::string> RoomInput::Keys(const json& message, const char* key) const {
  const auto it = message.find(key);
  if (it == message.end())
    return {};
  if (!it->is_array())
    Bad(Quoted(key) + " must be an array of strings");
  if (it->size() > limits.maxLobbyProperties) {
    throw RoomRefusal("BadRoomOptions", "at most " + std::to_string(limits.maxLobbyProperties) +
                                            " properties are published to the lobby");
  }
  std::vector<std::string> keys;
  std::set<std::string> seen;
  for (const json& value : *it) {
    if (!value.is_string())
      Bad(Quoted(key) + " must be an array of strings");
    const std::string name = value.get<std::string>();
    CheckName(name, "property keys", false);
    // insert reports false for a key already in the set, so ["a", "b", "a"] fails at the third
    // entry. The vector keeps the client's order, which the set would lose.
    if (!seen.insert(name).second)
      throw RoomRefusal("BadRoomOptions", "lobby property \"" + name + "\" is named twice");
    keys.push_back(name);
  }
  return keys;
}

void RoomInput::CheckPropertyBounds(const json& properties) const {
  // The size is that of the JSON text, so keys and punctuation count along with the values. A set
  // with too many keys is refused without being serialised.
  if (properties.size() > limits.maxPropertyKeys ||
      DumpJson(properties).size() > limits.maxPropertyBytes) {
    throw RoomRefusal("PropertiesTooLarge",
                      "room properties are limited to " + std::to_string(limits.maxPropertyKeys) +
                          " keys and " + std::to_string(limits.maxPropertyBytes) + " bytes");
  }
}

}  // namespace quarzel::server
