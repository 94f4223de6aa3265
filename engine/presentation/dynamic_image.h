#pragma once

#include "platform/engine/behaviour.h"
#include "platform/engine/picture.h"

namespace quarzel {

// The picture control of every avatar: fits a picture into the box rectWidth x
// rectHeight keeping its aspect ratio, unstretched and whole. Needs an Image on its object.
class DynamicImage : public Behaviour {
 public:
  float rectWidth = 100;
  float rectHeight = 100;

  void SetImage(PicturePtr picture);
  void RemoveImage();
  PicturePtr GetImage() const { return shown; }

 private:
  PicturePtr shown;
};

}  // namespace quarzel
