#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"

namespace quarzel {

// Sits on the match table's background image: the felt follows the theme, drawn at a
// finer grain (pixels-per-unit multiplier 3) in the light theme and 1 in the dark.
class GamePlayBackgroundHandler : public Behaviour {
 public:
  float pixelsPerUnitMultiplier = 1;
  void Apply();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Event<>::Token token = 0;
};

}  // namespace quarzel
