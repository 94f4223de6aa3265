#include "platform/sdl/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quarzel {
namespace {

struct Tap {
  int source = 0;
  float weight = 0;
};

// For each of `to` target samples along one axis, the source samples of `from` it is made of.
std::vector<std::vector<Tap>> AxisTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
  const double ratio = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    auto& out = taps[static_cast<std::size_t>(i)];
    if (to < from) {
      // Shrinking: the source span the target sample covers, each sample by its overlap.
      const double begin = i * ratio;
      const double end = (i + 1) * ratio;
      for (int s = static_cast<int>(std::floor(begin)); s < end && s < from; ++s) {
        const double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
        if (overlap > 0)
          out.push_back(Tap{s, static_cast<float>(overlap / ratio)});
      }
    } else {
      // Enlarging: between the two nearest source samples.
      const double at = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(from - 1));
      const int low = static_cast<int>(std::floor(at));
      const float f = static_cast<float>(at - low);
      out.push_back(Tap{low, 1 - f});
      if (f > 0 && low + 1 < from)
        out.push_back(Tap{low + 1, f});
    }
  }
  return taps;
}

// How much of the pixel whose centre is (x, y) lies inside a w x h rectangle with corners
// of radius r: the signed distance to the rounded edge, softened over one pixel.
float Coverage(float x, float y, float w, float h, float r) {
  const float dx = std::max(0.0F, std::fabs(x - w / 2) - (w / 2 - r));
  const float dy = std::max(0.0F, std::fabs(y - h / 2) - (h / 2 - r));
  if (dx == 0 || dy == 0)
    return 1;  // along a straight edge, where the picture's own pixels end
  return std::clamp(r - std::hypot(dx, dy) + 0.5F, 0.0F, 1.0F);
}

}  // namespace

std::vector<std::uint8_t> ScalePicture(const Picture& picture, const PicturePlacement& placement) {
  const int sw = picture.Width();
  const int sh = picture.Height();
  const int uw = std::max(1, placement.width);
  const int uh = std::max(1, placement.height);
  const auto& src = picture.Pixels();
  const auto columns = AxisTaps(sw, uw);
  const auto rows = AxisTaps(sh, uh);

  // Premultiplied floats, resampled across, then down.
  std::vector<float> across(static_cast<std::size_t>(uw) * static_cast<std::size_t>(sh) * 4);
  for (int y = 0; y < sh; ++y) {
    const std::uint8_t* line = src.data() + static_cast<std::size_t>(y) * sw * 4;
    float* out = across.data() + static_cast<std::size_t>(y) * uw * 4;
    for (int x = 0; x < uw; ++x) {
      float r = 0;
      float g = 0;
      float b = 0;
      float a = 0;
      for (const Tap& t : columns[static_cast<std::size_t>(x)]) {
        const std::uint8_t* p = line + static_cast<std::size_t>(t.source) * 4;
        const float wa = t.weight * static_cast<float>(p[3]);
        r += wa * static_cast<float>(p[0]);
        g += wa * static_cast<float>(p[1]);
        b += wa * static_cast<float>(p[2]);
        a += wa;
      }
      out[x * 4 + 0] = r;
      out[x * 4 + 1] = g;
      out[x * 4 + 2] = b;
      out[x * 4 + 3] = a;
    }
  }
  std::vector<float> scaled(static_cast<std::size_t>(uw) * static_cast<std::size_t>(uh) * 4, 0.0F);
  for (int y = 0; y < uh; ++y) {
    float* out = scaled.data() + static_cast<std::size_t>(y) * uw * 4;
    for (const Tap& t : rows[static_cast<std::size_t>(y)]) {
      const float* in = across.data() + static_cast<std::size_t>(t.source) * uw * 4;
      for (int k = 0; k < uw * 4; ++k)
        out[k] += t.weight * in[k];
    }
  }

  // Mirrored, turned and back to straight colour.
  const int turns = ((placement.quarterTurns % 4) + 4) % 4;
  const int ow = turns % 2 == 0 ? uw : uh;
  const int oh = turns % 2 == 0 ? uh : uw;
  const float tint[4] = {
      static_cast<float>(placement.tint.r) / 255.0F, static_cast<float>(placement.tint.g) / 255.0F,
      static_cast<float>(placement.tint.b) / 255.0F, static_cast<float>(placement.tint.a) / 255.0F};
  std::vector<std::uint8_t> result(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh) * 4);
  // Rounded corners look the same turned or mirrored, so they are cut where the pixels land.
  const float radius =
      std::clamp(placement.cornerRadius, 0.0F, static_cast<float>(std::min(ow, oh)) / 2);
  for (int oy = 0; oy < oh; ++oy) {
    for (int ox = 0; ox < ow; ++ox) {
      // The unturned pixel that lands here after `turns` clockwise quarter turns.
      int x = ox;
      int y = oy;
      switch (turns) {
        case 1:
          x = oy;
          y = uh - 1 - ox;
          break;
        case 2:
          x = uw - 1 - ox;
          y = uh - 1 - oy;
          break;
        case 3:
          x = uw - 1 - oy;
          y = ox;
          break;
        default:
          break;
      }
      if (placement.flipVertical)
        y = uh - 1 - y;
      const float* p = scaled.data() + (static_cast<std::size_t>(y) * uw + x) * 4;
      std::uint8_t* o = result.data() + (static_cast<std::size_t>(oy) * ow + ox) * 4;
      const float a = p[3];
      const float cover =
          radius > 0 ? Coverage(static_cast<float>(ox) + 0.5F, static_cast<float>(oy) + 0.5F,
                                static_cast<float>(ow), static_cast<float>(oh), radius)
                     : 1.0F;
      // A pixel cut away keeps its colour, so a cut enlarged on the target does not fringe
      // its edge with black.
      if (a * tint[3] < 0.5F) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      for (int c = 0; c < 3; ++c)
        o[c] = static_cast<std::uint8_t>(std::clamp(std::lround(p[c] / a * tint[c]), 0L, 255L));
      o[3] = static_cast<std::uint8_t>(std::clamp(std::lround(a * tint[3] * cover), 0L, 255L));
    }
  }
  return result;
}

bool PictureOpaque(const std::vector<std::uint8_t>& rgba) {
  for (std::size_t k = 3; k < rgba.size(); k += 4) {
    if (rgba[k] != 255)
      return false;
  }
  return true;
}

}  // namespace quarzel
