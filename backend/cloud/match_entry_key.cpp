#include "backend/cloud/match_entry_key.h"

namespace quarzel {

std::int64_t UtcTicks(std::chrono::system_clock::time_point time) {
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  // Floor division, so times before 1970 still count whole ticks.
  std::int64_t ticks = sinceEpoch / 100;
  if (sinceEpoch % 100 < 0)
    --ticks;
  return kTicksAtUnixEpoch + ticks;
}

std::string MatchEntryKey(std::chrono::system_clock::time_point now) {
  return std::to_string(kLastTick - UtcTicks(now));
}

}  // namespace quarzel
