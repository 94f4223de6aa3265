#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/picture.h"

namespace quarzel {

// How a picture lies on the target: its size there before turning, the quarter turns
// clockwise (0 to 3), whether it is mirrored top to bottom before the turn (as
// SDL_RenderCopyEx's flip and angle do), the colour it is multiplied by, and the radius
// of the rounded corners it is cut to (target pixels; 0: square).
struct PicturePlacement {
  int width = 0;
  int height = 0;
  int quarterTurns = 0;
  bool flipVertical = false;
  Color tint;
  float cornerRadius = 0;

  friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};

// The picture resampled to its placement, as it appears on the target: RGBA rows top to
// bottom, `width` x `height`, or `height` x `width` after an odd number of turns. Areas
// are averaged when shrinking and interpolated when enlarging, on premultiplied colour
// so transparent pixels lend no colour to their neighbours. Outside the rounded corners the
// result is transparent, with the edge pixel covered by the share of it inside.
std::vector<std::uint8_t> ScalePicture(const Picture& picture, const PicturePlacement& placement);

// Whether every pixel is fully opaque (such a picture needs no blending).
bool PictureOpaque(const std::vector<std::uint8_t>& rgba);

}  // namespace quarzel
