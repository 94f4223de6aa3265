#pragma once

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

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace quarzel
