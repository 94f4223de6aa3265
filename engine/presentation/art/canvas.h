#pragma once

#include <string>
#include <vector>

#include "engine/presentation/art/paint.h"
#include "engine/presentation/art/shape.h"
#include "platform/engine/picture.h"

namespace quarzel::art {

// A drawing surface of premultiplied float RGBA. Shapes are filled with coverage taken
// from their signed distance, so every edge is antialiased over about one pixel.
class Canvas {
 public:
  Canvas(int width, int height);

  int Width() const { return width; }
  int Height() const { return height; }

  // Source-over fill. `softness` widens the edge ramp to that many pixels (shadows,
  // glows); `opacity` scales the paint's alpha.
  void Fill(const Shape& shape, const Paint& paint, float softness = 0.0F, float opacity = 1.0F);
  // Draws `shape` blurred and offset under what comes next: a drop shadow.
  void Shadow(const Shape& shape, float dx, float dy, float blur, const ColorF& color);
  // Multiplies the alpha of everything drawn so far by the coverage of `mask`.
  void Clip(const Shape& mask);

  ColorF At(int x, int y) const;
  Picture ToPicture(const std::string& name) const;

 private:
  int width;
  int height;
  std::vector<float> pixels;  // r, g, b, a premultiplied
};

}  // namespace quarzel::art
