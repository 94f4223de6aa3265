#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virelle {

// The largest amount one request or one balance may hold, in cents.
inline constexpr std::int64_t kMaxCents = 100'000'000'000;  // one billion dollars

// "12", "2.5" or "0.01" as cents; nothing for a sign, an exponent, more than two decimals,
// blanks, or an amount above kMaxCents.
std::optional<std::int64_t> ParseDollars(std::string_view text);

// Cents as the shortest decimal text of dollars: 250 → "2.5", 100 → "1", 1 → "0.01".
std::string FormatDollars(std::int64_t cents);

}  // namespace virelle
