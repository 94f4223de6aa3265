#pragma once

#include "platform/engine/vector.h"

namespace quarzel::table_layout {

// Where things sit on the 720 x 1280 canvas (x right, y up). The top 100 pixels are
// left to the match screen's bar. The seats' cards, the stock and the camera button sit
// in two thin rows at the bottom and the top, the side seats' hands at the edges, so the
// board has the middle of the screen to itself (`kBoardArea`).
inline constexpr int kHandSlots = 9;
inline constexpr Vec2 kCameraHome{360, 540};
inline constexpr float kSideSeatTileScale = 0.5F;
inline constexpr float kOppositeSeatTileScale = 0.5F;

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
      return {{72 + 72 * fk, 104}, 0, 1};
    case 1:
      return {{360 + (fk - 4) * 40, 1062}, 0, kOppositeSeatTileScale};
    case 2:
      return {{32, 476 + fk * 38}, 90, kSideSeatTileScale};
    default:
      return {{688, 476 + fk * 38}, 90, kSideSeatTileScale};
  }
}

// A rectangle on the canvas by its corners.
struct Area {
  float left;
  float bottom;
  float right;
  float top;
};
// The board's own part of the screen: nothing of the hud lies over it.
inline constexpr Area kBoardArea{68, 326, 652, 1026};
// The strip between the person's row and the board, where short notices show.
inline constexpr Vec2 kNotice{360, 301};

inline constexpr Vec2 kStock{488, 232};
inline constexpr Vec2 kCameraButton{662, 232};
// Seat cards (picture with its turn ring, name label, score): the person's at the bottom
// left, the others in the top row in the order they sit round the table (left side,
// opposite, right side).
// All cards are one size, so the online table can trade two seats' places.
inline constexpr Vec2 kPanel[4] = {{126, 232}, {360, 1140}, {122, 1140}, {598, 1140}};
inline constexpr Vec2 kPanelSize[4] = {{228, 72}, {228, 72}, {228, 72}, {228, 72}};
inline constexpr float kAvatarSize = 54;
inline constexpr float kTurnRingSize = 74;
// The seat icon sits at the card's left end.
inline constexpr Vec2 IconAt(int seatIndex) {
  return {kPanel[seatIndex].x - kPanelSize[seatIndex].x / 2 + 40, kPanel[seatIndex].y};
}

}  // namespace quarzel::table_layout
