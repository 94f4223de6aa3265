#pragma once

#include <functional>

#include "platform/engine/behaviour.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/picture.h"

namespace quarzel {

// A picture (or a plain rectangle of `color` when there is none) filling the
// object's rectangle. `preserveAspect` fits the picture inside keeping its shape.
class Image : public Behaviour {
 public:
  PicturePtr picture;
  // In place of `picture`: makes it when the image is first drawn, so the art of screens
  // nobody opens is never made. A `picture` set later takes its place.
  std::function<PicturePtr()> pictureSource;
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

  // What is drawn: `picture`, or the one `pictureSource` made.
  const PicturePtr& DrawnPicture() const {
    if (picture || !pictureSource)
      return picture;
    if (!made)
      made = pictureSource();
    return made;
  }

 private:
  mutable PicturePtr made;
};

}  // namespace quarzel
