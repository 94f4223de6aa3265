#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "backend/cloud/cloud_records.h"

namespace quarzel {

// The stored form of a User: its fields in declaration order, without the password.
std::string UserToJson(const User& user);
// A MatchData as the JSON text stored under Matches (fields in declaration order).
std::string MatchDataToJson(const MatchData& match);
std::optional<MatchData> MatchDataFromJson(const std::string& text);

// The text of a stored value: a string as it stands, a number as written, else its JSON.
std::string ValueText(const nlohmann::json& value);
// A stored value as a 32-bit integer: a number with no fraction, or the text of a whole
// number (optional sign, surrounding blanks allowed), within range. None otherwise.
std::optional<std::int32_t> ReadInt32(const nlohmann::json& value);

}  // namespace quarzel
