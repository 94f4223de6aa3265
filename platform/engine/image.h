#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/picture.h"

namespace quarzel {

// A picture (or a plain rectangle of `color` when there is none) filling the
// object's rectangle. `preserveAspect` fits the picture inside keeping its shape.
class Image : public Behaviour {
 public:
  PicturePtr picture;
  Color color;
  bool preserveAspect = false;
  bool raycastTarget = true;
  // Filled images draw only `fillAmount` of the picture (the turn marker's sweep).
  bool filled = false;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;
  bool fillClockwise = true;
  // Drawing order among world objects; screen controls draw in child order.
  int sortingOrder = 0;
};

}  // namespace quarzel
