/*
 * Sizes the object's rect to fit a picture and hands that picture to its Image; with no usable
 * picture, a shared white pixel fills the whole box.
 */
#include "engine/presentation/dynamic_image.h"

#include "platform/engine/game_object.h"
#include "platform/engine/image.h"

namespace quarzel {
namespace {

PicturePtr PlainWhite() {
  static const PicturePtr white = std::make_shared<Picture>(1, 1, Color{255, 255, 255, 255});
  return white;
}

}  // namespace

void DynamicImage::SetImage(PicturePtr picture) {
  if (!picture || picture->Empty()) {
    RemoveImage();
    return;
  }
  const float w = static_cast<float>(picture->Width());
  const float h = static_cast<float>(picture->Height());
  Vec2 size{rectWidth, rectWidth / w * h};
  // A box wider in proportion than the picture is bound by its height: a 50 x 100 picture in a 200
  // x 100 box becomes 50 x 100, not 200 x 400.
  if (rectHeight > 0 && rectWidth / rectHeight > w / h)
    size = Vec2{rectHeight / h * w, rectHeight};
  GetTransform().size = size;
  shown = std::move(picture);
  if (auto* image = Object().GetComponent<Image>()) {
    image->picture = shown;
    image->preserveAspect = false;
  }
}

void DynamicImage::RemoveImage() {
  // After this GetImage returns the white pixel, not null.
  shown = PlainWhite();
  GetTransform().size = Vec2{rectWidth, rectHeight};
  if (auto* image = Object().GetComponent<Image>())
    image->picture = shown;
}

}  // namespace quarzel
