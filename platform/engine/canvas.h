#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

// Root of a tree of screen controls. A screen-space canvas lays its children out
// in canvas pixels (720 x 1280, y up) and draws over the world, ordered by
// sortOrder; a world-space canvas is drawn and hit-tested through the camera.
class Canvas : public Behaviour {
 public:
  static constexpr float kReferenceWidth = 720;
  static constexpr float kReferenceHeight = 1280;
  enum class RenderMode { ScreenSpace, WorldSpace };

  RenderMode renderMode = RenderMode::ScreenSpace;
  int sortOrder = 0;
};

}  // namespace quarzel
