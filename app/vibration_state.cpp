/*
 * Converts the vibration setting to its stored text and back; matching is exact, so "on" gives no
 * value.
 */
#include "app/vibration_state.h"

namespace quarzel {

std::string ToName(VibrationState state) {
  return state == VibrationState::On ? "On" : "Off";
}

std::optional<VibrationState> VibrationStateFromName(std::string_view name) {
  if (name == "On")
    return VibrationState::On;
  if (name == "Off")
    return VibrationState::Off;
  return std::nullopt;
}

}  // namespace quarzel
