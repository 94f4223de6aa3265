#pragma once

#include <functional>

#include "app/theme_follower.h"
#include "platform/engine/picture.h"

namespace quarzel {

// Follows the colour theme without the accent colour: panels, rows and labels on them
// take their light or dark picture and colour.
class ThemeSwap : public ThemeFollower {
 public:
  PicturePtr lightPicture;
  PicturePtr darkPicture;
  // In place of the two pictures: makes the picture of a theme (true: dark) when it is
  // first shown, so a theme nobody picks is never drawn.
  std::function<PicturePtr(bool dark)> pictureFor;
  Color lightColor{255, 255, 255, 255};
  Color darkColor{255, 255, 255, 255};

  void Apply() override;
};

}  // namespace quarzel
