#pragma once

#include <functional>

#include "app/theme_follower.h"
#include "platform/engine/picture.h"

namespace quarzel {

// Makes an image or a text follow the colour theme and the accent colour.
class ModeResponse : public ThemeFollower {
 public:
  enum class UIType { Image = 0, Text = 1 };

  UIType uiType = UIType::Image;
  Color darkModeColor{236, 238, 244, 255};
  Color lightModeColor{34, 38, 48, 255};
  bool changeBackground = false;
  PicturePtr lightModeSprite;
  PicturePtr darkModeSprite;
  // In place of the two sprites: makes the sprite of a theme (true: dark) when it is first
  // shown.
  std::function<PicturePtr(bool dark)> spriteFor;

  void Apply() override;
};

}  // namespace quarzel
