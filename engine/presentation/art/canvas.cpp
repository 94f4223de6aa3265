/*
 * Paints shapes into a buffer of four floats per pixel, with colour already multiplied by alpha.
 * Fill blends paint over what is there, so call order decides what lies on top; Shadow is a
 * shifted, soft Fill, and Clip fades out what lies outside a mask. Both loops work in blocks, so
 * that far from an edge one distance sample replaces one per pixel. At and ToPicture divide the
 * alpha out again.
 */
#include "engine/presentation/art/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace quarzel::art {

namespace {

// Fraction of the pixel inside the shape: a linear ramp over one pixel (or `softness`
// pixels) centred on the edge.
float Coverage(float distance, float softness) {
  // The minimum of 1 also prevents a division by zero. Distances are negative inside: with ramp 1,
  // -0.5 gives full coverage, 0 gives half and 0.5 none.
  const float ramp = std::max(softness, 1.0F);
  return std::clamp(0.5F - distance / ramp, 0.0F, 1.0F);
}

}  // namespace

// Negative sizes become 0. The buffer size uses the clamped members, so width and height must be
// declared before pixels.
Canvas::Canvas(int width_, int height_)
    : width(std::max(width_, 0)),
      height(std::max(height_, 0)),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U, 0.0F) {}

namespace {

constexpr int kBlock = 8;
// Distances of the toolkit's shapes change by at most one per pixel moved (unions,
// intersections and offsets keep that), so one sample at a block's centre decides the
// whole block when the edge is far; twice the half-diagonal leaves room for the
// approximate ones.
constexpr float kBlockReach = 2.0F * 0.7072F * static_cast<float>(kBlock);

enum class BlockCover { Outside, Inside, Edge };

BlockCover ClassifyBlock(const Shape& shape, int bx, int by, int bw, int bh, float ramp) {
  const float cx = static_cast<float>(bx) + static_cast<float>(bw) * 0.5F;
  const float cy = static_cast<float>(by) + static_cast<float>(bh) * 0.5F;
  const float d = shape.distance(cx, cy);
  // Half the ramp is added because a soft edge reaches that far from the outline. With ramp 1 the
  // reach is about 12.8, so a centre distance of 13 is Outside, -13 is Inside and 5 is Edge.
  const float reach = kBlockReach + ramp * 0.5F + 1.0F;
  if (d > reach) {
    return BlockCover::Outside;
  }
  if (d < -reach) {
    return BlockCover::Inside;
  }
  return BlockCover::Edge;
}

}  // namespace

void Canvas::Fill(const Shape& shape, const Paint& paint, float softness, float opacity) {
  const float ramp = std::max(softness, 1.0F);
  // A soft edge spills past the shape's bounds, and without this margin it would be cut off
  // straight.
  const float margin = ramp + 1.0F;
  const int x0 = std::max(0, static_cast<int>(std::floor(shape.bounds.left - margin)));
  const int y0 = std::max(0, static_cast<int>(std::floor(shape.bounds.top - margin)));
  const int x1 = std::min(width, static_cast<int>(std::ceil(shape.bounds.right + margin)));
  const int y1 = std::min(height, static_cast<int>(std::ceil(shape.bounds.bottom + margin)));
  // Blocks start at the clipped bounds, and the last in each direction may be smaller. A shape
  // wholly off the canvas gives an empty range.
  for (int by = y0; by < y1; by += kBlock) {
    const int bh = std::min(kBlock, y1 - by);
    for (int bx = x0; bx < x1; bx += kBlock) {
      const int bw = std::min(kBlock, x1 - bx);
      const BlockCover cover = ClassifyBlock(shape, bx, by, bw, bh, ramp);
      if (cover == BlockCover::Outside) {
        continue;
      }
      for (int y = by; y < by + bh; ++y) {
        for (int x = bx; x < bx + bw; ++x) {
          // Sampling is at the pixel's centre, hence the half.
          const float px = static_cast<float>(x) + 0.5F;
          const float py = static_cast<float>(y) + 0.5F;
          const float coverage =
              cover == BlockCover::Inside ? 1.0F : Coverage(shape.distance(px, py), softness);
          if (coverage <= 0.0F) {
            continue;
          }
          const ColorF c = paint.At(px, py);
          const float a = std::clamp(c.a * coverage * opacity, 0.0F, 1.0F);
          if (a <= 0.0F) {
            continue;
          }
          float* d = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) *
                             4U];
          const float keep = 1.0F - a;
          // Source-over blending, where only the new colour still needs its alpha applied. Red at
          // alpha 0.5 over opaque white gives (1, 0.5, 0.5) with alpha 1.
          d[0] = c.r * a + d[0] * keep;
          d[1] = c.g * a + d[1] * keep;
          d[2] = c.b * a + d[2] * keep;
          d[3] = a + d[3] * keep;
        }
      }
    }
  }
}

// Call this before filling the shape itself, or the shadow lands on top. A blur below 1 gives an
// ordinary sharp edge.
void Canvas::Shadow(const Shape& shape, float dx, float dy, float blur, const ColorF& color) {
  Fill(shape.Translate(dx, dy), Paint(color), blur);
}

void Canvas::Clip(const Shape& mask) {
  // Unlike Fill, this walks the whole canvas, because pixels far from the mask are the ones to
  // clear.
  for (int by = 0; by < height; by += kBlock) {
    const int bh = std::min(kBlock, height - by);
    for (int bx = 0; bx < width; bx += kBlock) {
      const int bw = std::min(kBlock, width - bx);
      const BlockCover cover = ClassifyBlock(mask, bx, by, bw, bh, 1.0F);
      if (cover == BlockCover::Inside) {
        continue;
      }
      for (int y = by; y < by + bh; ++y) {
        for (int x = bx; x < bx + bw; ++x) {
          const float coverage = cover == BlockCover::Outside
                                     ? 0.0F
                                     : Coverage(mask.distance(static_cast<float>(x) + 0.5F,
                                                              static_cast<float>(y) + 0.5F),
                                                0.0F);
          float* d = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) *
                             4U];
          // Alpha and colour shrink together, which keeps the hue: (0.5, 0, 0, 0.5) at half
          // coverage becomes (0.25, 0, 0, 0.25), still pure red.
          for (int k = 0; k < 4; ++k) {
            d[k] *= coverage;
          }
        }
      }
    }
  }
}

ColorF Canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) {
    return ColorF{0, 0, 0, 0};
  }
  const float* d = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           4U];
  // A clear pixel has no colour to recover, and dividing by its alpha would be a division by zero.
  if (d[3] <= 0.0F) {
    return ColorF{0, 0, 0, 0};
  }
  return ColorF{d[0] / d[3], d[1] / d[3], d[2] / d[3], d[3]};
}

Picture Canvas::ToPicture(const std::string& name) const {
  Picture picture(width, height);
  // At(x, y).ToColor() for every pixel, straight through both buffers.
  std::uint8_t* out = picture.MutablePixels().data();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    const float* d = &pixels[i * 4U];
    const Color c = d[3] <= 0.0F ? ColorF{0, 0, 0, 0}.ToColor()
                                 : ColorF{d[0] / d[3], d[1] / d[3], d[2] / d[3], d[3]}.ToColor();
    out[i * 4U] = c.r;
    out[i * 4U + 1] = c.g;
    out[i * 4U + 2] = c.b;
    out[i * 4U + 3] = c.a;
  }
  // Fully clear pixels next to the picture take its edge colour (alpha stays 0), so a
  // filtered texture does not fade to black around the edges.
  const Picture drawn = picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // This tests the 8-bit alpha, so paint too faint to survive rounding counts as clear too.
      if (drawn.GetPixel(x, y).a != 0) {
        continue;
      }
      // The first visible neighbour wins, in the order right, left, below, above; diagonals do not
      // count. At the border this asks GetPixel for coordinates one step outside the picture.
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const Color n = drawn.GetPixel(x + dx, y + dy);
        if (n.a != 0) {
          picture.SetPixel(x, y, Color{n.r, n.g, n.b, 0});
          break;
        }
      }
    }
  }
  picture.name = name;
  return picture;
}

}  // namespace quarzel::art
