#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/presentation/table_refs.h"
#include "online/seats/nickname.h"
#include "platform/engine/game_object.h"

namespace quarzel::online {

// Where each seat's hand and icon go for the local seat: every hand container at its
// "in" or "out" position, every icon at its "up" or "down" position.
struct SeatLayoutRow {
  std::array<bool, 4> handOut;
  std::array<bool, 4> iconUp;
};

// Rows by local seat, PLAYER1 .. PLAYER4.
inline constexpr std::array<SeatLayoutRow, 4> kSeatLayoutTable = {{
    {{true, false, false, false}, {true, true, true, true}},
    {{false, true, false, false}, {false, false, false, false}},
    {{false, false, true, false}, {false, true, true, false}},
    {{false, false, false, true}, {false, true, true, false}},
}};

// The places a hand or an icon can take are those the table was built with: a hand's
// "out" place is the bottom hand (seat 1's as built), its "in" place the place it faces
// the local player from (seat 2's top hand for seats 1 and 2, the built side for seats 3
// and 4); an icon's "up" place is its own as built, its "down" place the one across
// (icons 1 and 2 trade places, as do 3 and 4). A panel goes with its icon.
inline constexpr std::array<int, 4> kHandInPlace = {1, 1, 2, 3};
inline constexpr int kHandOutPlace = 0;
inline constexpr std::array<int, 4> kIconUpPlace = {0, 1, 2, 3};
inline constexpr std::array<int, 4> kIconDownPlace = {1, 0, 3, 2};

class SeatLayout {
 public:
  // Lays the table out for the local seat; the places are read from the table the first
  // time, as it was built.
  void Apply(TableRefs& refs, Nickname localSeat);

 private:
  struct Places {
    std::array<std::vector<Transform>, 4> hands;
    std::array<Vec3, 4> icons;
    std::array<Vec3, 4> panels;
  };
  std::optional<Places> places;
};

}  // namespace quarzel::online
