#pragma once

#include <optional>
#include <string_view>

#include "engine/rules/enums.h"

namespace quarzel::online {

// The seat names inside a room; a device's seat name is its player name on the room
// service, and the online match's `turn` and `winner` hold them.
enum class Nickname { PLAYER1, PLAYER2, PLAYER3, PLAYER4 };

inline constexpr Nickname kAllNicknames[] = {Nickname::PLAYER1, Nickname::PLAYER2,
                                             Nickname::PLAYER3, Nickname::PLAYER4};

std::string_view ToName(Nickname value);
template <class E>
std::optional<E> FromName(std::string_view name);
template <>
std::optional<Nickname> FromName<Nickname>(std::string_view name);

// Seat index 0..3 and the match rules' seat of the same index.
inline int SeatIndex(Nickname seat) {
  return static_cast<int>(seat);
}
inline rules::Player ToPlayer(Nickname seat) {
  return static_cast<rules::Player>(seat);
}
inline Nickname ToNickname(rules::Player seat) {
  return static_cast<Nickname>(seat);
}

}  // namespace quarzel::online
