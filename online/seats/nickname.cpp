/*
 * Converts seats to their text names and back; the reverse lookup runs each seat through ToName,
 * so both directions share one spelling.
 */
#include "online/seats/nickname.h"

namespace quarzel::online {

std::string_view ToName(Nickname value) {
  switch (value) {
    case Nickname::PLAYER1:
      return "PLAYER1";
    case Nickname::PLAYER2:
      return "PLAYER2";
    case Nickname::PLAYER3:
      return "PLAYER3";
    case Nickname::PLAYER4:
      return "PLAYER4";
  }
  return "";
}

template <>
std::optional<Nickname> FromName<Nickname>(std::string_view name) {
  for (Nickname seat : kAllNicknames) {
    if (ToName(seat) == name)
      return seat;
  }
  // Matching is exact, so "player1" in lower case ends here.
  return std::nullopt;
}

}  // namespace quarzel::online
