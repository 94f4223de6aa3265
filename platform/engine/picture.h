#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarzel {

// Straight (non-premultiplied) 8-bit RGBA colour.
struct Color {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;

  friend bool operator==(const Color&, const Color&) = default;
};

// A picture in memory: rows top to bottom, 4 bytes (R, G, B, A) per pixel.
// Pictures are shared immutable once handed to a component, so the back end can
// cache the texture it made from one by its address and `version`.
class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, Color fill = Color{0, 0, 0, 0});

  int Width() const { return width; }
  int Height() const { return height; }
  bool Empty() const { return width == 0 || height == 0; }

  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Source-over blend of `c` onto the pixel; coordinates outside are ignored.
  void BlendPixel(int x, int y, Color c);

  const std::vector<std::uint8_t>& Pixels() const { return pixels; }
  std::vector<std::uint8_t>& MutablePixels() { return pixels; }

  std::string name;
  // Bumped by code that edits a picture after it has been shown.
  std::uint64_t version = 0;

 private:
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Inline: the art code reads and writes every pixel of what it draws through these.
inline Color Picture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height)
    return Color{0, 0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        4U;
  return Color{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

inline void Picture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height)
    return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        4U;
  pixels[i] = c.r;
  pixels[i + 1] = c.g;
  pixels[i + 2] = c.b;
  pixels[i + 3] = c.a;
}

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace quarzel
