#pragma once

#include "app/theme_follower.h"

namespace quarzel {

// Sits on the match table's background image: the felt follows the theme, drawn at a
// finer grain (pixels-per-unit multiplier 3) in the light theme and 1 in the dark.
class GamePlayBackgroundHandler : public ThemeFollower {
 public:
  float pixelsPerUnitMultiplier = 1;
  void Apply() override;
};

}  // namespace quarzel
