#pragma once

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/engine/picture.h"

namespace quarzel::test {

inline int Luma(Color c) {
  return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

inline int Chroma(Color c) {
  const int hi = std::max({c.r, c.g, c.b});
  const int lo = std::min({c.r, c.g, c.b});
  return hi - lo;
}

inline int ColorDistance(Color a, Color b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
}

// Mean per-pixel colour distance of two same-sized pictures (0 = identical).
inline double MeanDifference(const Picture& a, const Picture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return 1e9;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x)
      sum += ColorDistance(a.GetPixel(x, y), b.GetPixel(x, y));
  }
  return sum / (static_cast<double>(a.Width()) * a.Height());
}

// Counts the connected regions (4-neighbour) of at least `minArea` pixels inside the
// rectangle [x0, x1) x [y0, y1) where `marked(x, y)` holds.
template <typename Marked>
int CountBlobs(int x0, int y0, int x1, int y1, int minArea, Marked marked) {
  const int w = x1 - x0;
  const int h = y1 - y0;
  std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
  int blobs = 0;
  std::vector<std::pair<int, int>> stack;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const auto at = static_cast<std::size_t>(y - y0) * w + (x - x0);
      if (seen[at] || !marked(x, y))
        continue;
      int area = 0;
      stack.assign(1, {x, y});
      seen[at] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        ++area;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = cx + dx;
          const int ny = cy + dy;
          if (nx < x0 || ny < y0 || nx >= x1 || ny >= y1)
            continue;
          const auto n = static_cast<std::size_t>(ny - y0) * w + (nx - x0);
          if (seen[n] || !marked(nx, ny))
            continue;
          seen[n] = 1;
          stack.push_back({nx, ny});
        }
      }
      if (area >= minArea)
        ++blobs;
    }
  }
  return blobs;
}

// Some pixel along the row has partial alpha: the edge is antialiased, not stair-stepped.
inline bool HasSoftEdge(const Picture& p) {
  for (int y = 0; y < p.Height(); ++y) {
    for (int x = 0; x < p.Width(); ++x) {
      const int a = p.GetPixel(x, y).a;
      if (a > 20 && a < 235)
        return true;
    }
  }
  return false;
}

}  // namespace quarzel::test
