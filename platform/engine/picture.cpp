/*
 * Fills a picture's buffer with one colour and blends colours onto single pixels, going through
 * the bounds-checked GetPixel and SetPixel.
 */
#include "platform/engine/picture.h"

#include <algorithm>
#include <cstddef>

namespace quarzel {

// Negative sizes become 0, which gives an empty picture with no pixels.
Picture::Picture(int width_, int height_, Color fill)
    : width(std::max(0, width_)), height(std::max(0, height_)) {
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = fill.r;
    pixels[i + 1] = fill.g;
    pixels[i + 2] = fill.b;
    pixels[i + 3] = fill.a;
  }
}

void Picture::BlendPixel(int x, int y, Color c) {
  if (c.a == 255) {
    SetPixel(x, y, c);
    return;
  }
  if (c.a == 0)
    return;
  const Color d = GetPixel(x, y);
  if (x < 0 || y < 0 || x >= width || y >= height)
    return;
  const float sa = static_cast<float>(c.a) / 255.0F;
  const float da = static_cast<float>(d.a) / 255.0F;
  // oa is above 0 because c.a is at least 1 here, so mix can divide by it. White at alpha 128 over
  // opaque black gives grey 128 at alpha 255.
  const float oa = sa + da * (1.0F - sa);
  auto mix = [&](std::uint8_t s, std::uint8_t t) {
    const float v = (static_cast<float>(s) * sa + static_cast<float>(t) * da * (1.0F - sa)) / oa;
    return static_cast<std::uint8_t>(std::clamp(v + 0.5F, 0.0F, 255.0F));
  };
  SetPixel(x, y,
           Color{mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b),
                 static_cast<std::uint8_t>(std::clamp(oa * 255.0F + 0.5F, 0.0F, 255.0F))});
}

}  // namespace quarzel
