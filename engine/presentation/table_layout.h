#pragma once

#include "platform/engine/vector.h"

namespace quarzel::table_layout {

// Where things sit on the 720 x 1280 canvas (x right, y up). The top 100 pixels are
// left to the match screen's bar.
inline constexpr int kHandSlots = 9;
inline constexpr Vec2 kCameraHome{360, 540};
inline constexpr float kSideSeatTileScale = 0.6F;
inline constexpr float kOppositeSeatTileScale = 0.6F;

// Hand slot k of each seat, in canvas pixels, with the tile's rotation and scale.
struct Slot {
  Vec2 screen;
  float rotation;
  float scale;
};
inline Slot HandSlot(int seatIndex, int k) {
  const float fk = static_cast<float>(k);
  switch (seatIndex) {
    case 0:
      return {{72 + 72 * fk, 178}, 0, 1};
    case 1:
      return {{360 + (fk - 4) * 44, 1030}, 0, kOppositeSeatTileScale};
    case 2:
      return {{44, 440 + fk * 42}, 90, kSideSeatTileScale};
    default:
      return {{676, 440 + fk * 42}, 90, kSideSeatTileScale};
  }
}

inline constexpr Vec2 kStock{560, 340};
inline constexpr Vec2 kCameraButton{664, 330};
// Seat icons and panels.
inline constexpr Vec2 kIcon[4] = {{64, 338}, {64, 1110}, {64, 870}, {656, 870}};
inline constexpr Vec2 kPanel[4] = {{236, 338}, {236, 1110}, {112, 962}, {608, 962}};
inline constexpr Vec2 kPanelSize[4] = {{220, 64}, {220, 64}, {200, 52}, {200, 52}};

}  // namespace quarzel::table_layout
