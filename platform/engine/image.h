#pragma once

#include <functional>

#include "platform/engine/behaviour.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/picture.h"

namespace quarzel {

// The shape a picture is cut to inside its rectangle, for pictures in round frames.
enum class MaskShape {
  None,
  Round,        // corners of half the shorter side: a circle, or round ends when not square
  RoundedRect,  // corners of `maskRadius`
};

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
  // Cut when drawn, so `picture` stays the very object it was given.
  MaskShape mask = MaskShape::None;
  float maskRadius = 0;  // RoundedRect: the corner radius in the object's own units

  // In place of `picture` (which it clears): makes the picture when the image is next
  // drawn, so art nobody is shown is never made. A `picture` set later takes its place.
  void SetPictureSource(std::function<PicturePtr()> source) {
    picture = nullptr;
    pictureSource = std::move(source);
    made = nullptr;
  }
  // No `picture` yet, only a source for one.
  bool Deferred() const { return !picture && pictureSource; }
  // What is drawn: `picture`, or the one the source made.
  const PicturePtr& DrawnPicture() const {
    if (picture || !pictureSource)
      return picture;
    if (!made)
      made = pictureSource();
    return made;
  }

 private:
  std::function<PicturePtr()> pictureSource;
  mutable PicturePtr made;
};

}  // namespace quarzel
