#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quarzel {

// Ticks (100 ns) from 0001-01-01 00:00:00 UTC to 1970-01-01 00:00:00 UTC.
inline constexpr std::int64_t kTicksAtUnixEpoch = 621'355'968'000'000'000;
// The tick count of the last tick of 9999-12-31.
inline constexpr std::int64_t kLastTick = 3'155'378'975'999'999'999;

std::int64_t UtcTicks(std::chrono::system_clock::time_point time);

// The key of a match entry: the last tick minus the current UTC ticks, in decimal, so
// newer entries sort first both as text and as numbers.
std::string MatchEntryKey(std::chrono::system_clock::time_point now);

}  // namespace quarzel
