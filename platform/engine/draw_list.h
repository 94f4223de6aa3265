#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/picture.h"
#include "platform/engine/vector.h"

namespace quarzel {

enum class FillMethod { Horizontal, Vertical, Radial360 };
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// One thing to draw, already in canvas pixels (y up). `corners` are the
// bottom-left, bottom-right, top-right and top-left of the rectangle after
// rotation, scale and projection.
struct DrawItem {
  enum class Kind { Picture, Text };
  Kind kind = Kind::Picture;
  std::array<Vec2, 4> corners{};
  std::optional<Rect> clip;
  Color color;
  // Picture: an absent picture draws a rectangle of `color`.
  PicturePtr picture;
  std::uint64_t pictureVersion = 0;  // the picture's version when the list was built
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Radial360;
  bool fillClockwise = true;
  bool filled = false;
  // Picture: cut to rounded corners of this fraction of its shorter side (0: none, at most
  // 0.5: round ends), with soft edges.
  float maskCorner = 0;
  // Text: drawn inside the rectangle; `pixelScale` maps font units to canvas pixels.
  std::string text;
  int fontSize = 28;
  bool bold = false;
  bool wrap = true;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  float pixelScale = 1;
  Vec2 boxSize;           // unscaled width and height of the text box
  int caret = -1;         // a caret before this byte of `text`; -1: none
  bool selected = false;  // the whole text on a selection highlight
  std::string path;       // the object's path, for diagnostics
};

using DrawList = std::vector<DrawItem>;

// Whether two lists draw the same pixels: the same items in the same order, each picture
// the same object at the same version (the diagnostic path is not compared).
bool SameDrawing(const DrawList& a, const DrawList& b);

}  // namespace quarzel
