#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarzel {

// Stored as the member's name under "VIBRATION".
enum class VibrationState { On = 0, Off = 1 };

std::string ToName(VibrationState state);
std::optional<VibrationState> VibrationStateFromName(std::string_view name);

}  // namespace quarzel
