#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarzel {

// The text as a 32-bit signed whole number: digits with an optional leading minus and
// nothing else; nothing for any other text or a value out of range.
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace quarzel
