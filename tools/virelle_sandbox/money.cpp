/*
 * Converts between dollar text and whole cents in integer arithmetic, so no amount passes through
 * floating point.
 */
#include "tools/virelle_sandbox/money.h"

namespace virelle {

std::optional<std::int64_t> ParseDollars(std::string_view text) {
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // Twelve digits stay far inside int64 even after the multiplication by 100. A dot needs one or
  // two digits after it, so "5." is refused.
  if (whole.empty() || whole.size() > 12 ||
      (dot != std::string_view::npos && (fraction.empty() || fraction.size() > 2))) {
    return std::nullopt;
  }
  std::int64_t cents = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    cents = cents * 10 + (c - '0');
  }
  cents *= 100;
  // The first decimal counts tens of cents, the second single cents: "2.5" gives 200 + 5 * 10 =
  // 250.
  std::int64_t scale = 10;
  for (char c : fraction) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    cents += (c - '0') * scale;
    scale /= 10;
  }
  if (cents > kMaxCents) {
    return std::nullopt;
  }
  return cents;
}

std::string FormatDollars(std::int64_t cents) {
  std::string out = cents < 0 ? "-" : "";
  // Negating as unsigned also covers the smallest int64, whose magnitude does not fit in int64.
  const std::uint64_t magnitude =
      cents < 0 ? 0ULL - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  out += std::to_string(magnitude / 100);
  const std::uint64_t rest = magnitude % 100;
  if (rest != 0) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + rest / 10));
    if (rest % 10 != 0) {
      out.push_back(static_cast<char>('0' + rest % 10));
    }
  }
  return out;
}

}  // namespace virelle
