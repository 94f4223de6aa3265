/*
 * Draws the interface pictures: buttons, panels, table felt, seat cards, icons and switches. Each
 * public function works on a canvas of the requested size, layers shapes from back to front and
 * returns the result as a named picture, with nothing kept between calls. The coin and camera
 * icons measure everything in fractions of their size, so they scale as a whole. Felt differs in
 * that a noise function colours it point by point.
 */
#include "engine/presentation/art/ui_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/presentation/art/canvas.h"

namespace quarzel::art {

namespace {

float F(int v) {
  return static_cast<float>(v);
}

// Smooth periodic value noise over a `period`-cell lattice, for seamless textures.
class TilingNoise {
 public:
  // Lattice takes remainders by the period, so it must not be zero.
  explicit TilingNoise(int period_, std::uint32_t seed_)
      : period(std::max(period_, 1)), seed(seed_) {}
  // Blends the four lattice values around the point. The weights f * f * (3 - 2f) have zero slope
  // at both ends of a cell, so cells join without creases: 0.25 becomes about 0.156 and 0.5 stays
  // 0.5. The result lies in 0..1.
  float At(float x, float y) const {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(x0, y0);
    const float b = Lattice(x0 + 1, y0);
    const float c = Lattice(x0, y0 + 1);
    const float d = Lattice(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
  }

 private:
  float Lattice(int x, int y) const {
    // The % operator keeps the sign of a negative number, hence the second step: with period 8, -1
    // becomes 7. This wrap is what makes the noise repeat.
    const auto wx = static_cast<std::uint32_t>(((x % period) + period) % period);
    const auto wy = static_cast<std::uint32_t>(((y % period) + period) % period);
    // The hash relies on unsigned arithmetic, which wraps on overflow where signed would be
    // undefined.
    std::uint32_t h = wx * 374761393U + wy * 668265263U + seed * 2246822519U;
    h = (h ^ (h >> 13U)) * 1274126177U;
    h ^= h >> 16U;
    return static_cast<float>(h & 0xFFFFU) / 65535.0F;
  }
  int period;
  std::uint32_t seed;
};

void CameraBody(Canvas& canvas, Point c, float s, ColorF colour) {
  const Shape body =
      Shape::RoundedRect(Box{c.x - s * 0.5F, c.y - s * 0.3F, c.x + s * 0.5F, c.y + s * 0.34F},
                         s * 0.1F)
          .Union(Shape::RoundedRect(
              Box{c.x - s * 0.2F, c.y - s * 0.42F, c.x + s * 0.12F, c.y - s * 0.2F}, s * 0.05F));
  const Shape lens = Shape::Circle(Point{c.x, c.y + s * 0.02F}, s * 0.2F);
  // For s = 100 the hole has radius 24 and the lens disc 18, so a 6 pixel ring of background
  // separates lens and body.
  canvas.Fill(body.Subtract(lens.Offset(s * 0.04F)), colour);
  canvas.Fill(lens.Offset(-s * 0.02F), colour);
  canvas.Fill(Shape::Circle(Point{c.x - s * 0.06F, c.y - s * 0.04F}, s * 0.05F),
              ColorF{1, 1, 1, 0.7F});
}

// The angle runs clockwise from twelve o'clock with y down, hence sin and minus cos. Tip (50, 20),
// angle 0 and s 10 put the base at (50, 30) and its corners at x 58 and 42.
Shape Arrow(Point tip, float angleDegrees, float s) {
  const float a = angleDegrees * std::numbers::pi_v<float> / 180.0F;
  const float dx = std::sin(a);
  const float dy = -std::cos(a);
  const Point base{tip.x - dx * s, tip.y - dy * s};
  return Shape::Polygon({tip, Point{base.x - dy * s * 0.8F, base.y + dx * s * 0.8F},
                         Point{base.x + dy * s * 0.8F, base.y - dx * s * 0.8F}});
}

}  // namespace

Picture ButtonBackground(int width, int height, ArtTheme theme) {
  Canvas canvas(width, height);
  const bool light = theme == ArtTheme::Light;
  // Leaves room for the shadow, more below than above because it falls downwards. Height 100 gives
  // a margin of 8 and a box from y 4.8 to 88.8.
  const float margin = std::min(F(height) * 0.08F, 8.0F);
  const Box box{margin, margin * 0.6F, F(width) - margin, F(height) - margin * 1.4F};
  const float radius = (box.bottom - box.top) * 0.32F;
  const Shape shape = Shape::RoundedRect(box, radius);
  canvas.Shadow(shape, 0, margin * 0.5F, margin, ColorF{0, 0, 0, light ? 0.28F : 0.5F});
  const ColorF top = ColorF::Hex(light ? 0xFFFFFF : 0x6A6E76);
  const ColorF bottom = ColorF::Hex(light ? 0xDADADA : 0x44474D);
  canvas.Fill(shape, Paint::Linear(Point{0, box.top}, top, Point{0, box.bottom}, bottom));
  // A glossy upper band and a lit top edge.
  const Shape upper = shape.Offset(-2.0F).Intersect(
      Shape::RoundedRect(Box{0, 0, F(width), (box.top + box.bottom) * 0.5F}, 0));
  canvas.Fill(upper, ColorF{1, 1, 1, light ? 0.35F : 0.10F});
  canvas.Fill(shape.Offset(-1.0F).Outline(1.5F),
              Paint::Linear(Point{0, box.top}, ColorF{1, 1, 1, 0.8F}, Point{0, box.bottom},
                            ColorF{0, 0, 0, light ? 0.18F : 0.4F}));
  return canvas.ToPicture("Button" + ToName(theme));
}

Picture PanelBackground(int width, int height, ArtTheme theme) {
  Canvas canvas(width, height);
  const bool light = theme == ArtTheme::Light;
  const float margin = 10.0F;
  // Corners are 12 percent of the shorter side up to a cap of 36 pixels, reached at 300.
  const Shape shape =
      Shape::RoundedRect(Box{margin, margin * 0.6F, F(width) - margin, F(height) - margin * 1.4F},
                         std::min(36.0F, F(std::min(width, height)) * 0.12F));
  canvas.Shadow(shape, 0, 4, 12, ColorF{0, 0, 0, light ? 0.22F : 0.55F});
  canvas.Fill(shape, Paint::Linear(Point{0, 0}, ColorF::Hex(light ? 0xFFFFFF : 0x34373D),
                                   Point{0, F(height)}, ColorF::Hex(light ? 0xF1F1F1 : 0x2A2C31)));
  canvas.Fill(shape.Offset(-1.0F).Outline(2.0F), ColorF::Hex(light ? 0xD6D6D6 : 0x4A4E56));
  return canvas.ToPicture("Panel" + ToName(theme));
}

namespace {

// Felt of `width` x `height` whose pattern repeats every `period` pixels both ways.
Picture Felt(ArtTheme theme, int width, int height, int period) {
  const bool light = theme == ArtTheme::Light;
  const ColorF base = ColorF::Hex(light ? 0x2E7D4F : 0x1C3A2B);
  // The periods 8 and 64 must equal the factors in the paint below; then moving by p pixels moves
  // by one whole noise period, and the pattern repeats without a seam.
  const TilingNoise coarse(8, 11);
  const TilingNoise fine(64, 29);
  const float p = F(std::max(period, 1));
  const float w = F(std::max(width, 1));
  const float h = F(std::max(height, 1));
  Canvas canvas(std::max(width, 1), std::max(height, 1));
  // The box reaches past the canvas so that no antialiased edge shows.
  canvas.Fill(Shape::RoundedRect(Box{-2, -2, w + 2, h + 2}, 0),
              Paint::Custom([&](float x, float y) {
                const float cloud = coarse.At(x / p * 8.0F, y / p * 8.0F) - 0.5F;
                const float grain = fine.At(x / p * 64.0F, y / p * 64.0F) - 0.5F;
                // Both noise terms are centred on zero, so the shift stays within 0.05 + 0.06 =
                // 0.11 either way.
                return base.Lighter(cloud * 0.10F + grain * 0.12F);
              }));
  return canvas.ToPicture("TableFelt" + ToName(theme));
}

}  // namespace

// One period spans the whole square, so opposite edges meet when it is repeated.
Picture TableFelt(ArtTheme theme, int size) {
  return Felt(theme, size, size, size);
}

Picture TableFelt(ArtTheme theme, int width, int height) {
  // The grain a 256-pixel square has on the canvas, at the picture's own resolution.
  const int period = static_cast<int>(std::lround(256.0F * F(width) / F(kFeltWidth)));
  return Felt(theme, width, height, period);
}

Picture SeatCard(int width, int height, float opacity) {
  Canvas canvas(width, height);
  const Shape shape =
      Shape::RoundedRect(Box{1, 1, F(width) - 1, F(height) - 1}, F(std::min(width, height)) * 0.5F);
  // The card is slightly denser at the top: an opacity of 0.5 gives 0.55 and 0.45. At 1 the clamp
  // holds the top at 1 while the bottom is 0.95.
  const float top = std::clamp(opacity + 0.05F, 0.0F, 1.0F);
  const float bottom = std::clamp(opacity - 0.05F, 0.0F, 1.0F);
  canvas.Fill(shape, Paint::Linear(Point{0, 0}, ColorF{0.04F, 0.06F, 0.08F, top},
                                   Point{0, F(height)}, ColorF{0.02F, 0.03F, 0.04F, bottom}));
  canvas.Fill(shape.Offset(-0.5F).Outline(1.5F), ColorF{1, 1, 1, 0.22F});
  return canvas.ToPicture("SeatCard");
}

Picture CoinIcon(int size) {
  const float s = F(size);
  const Point c{s * 0.5F, s * 0.5F};
  const float r = s * 0.46F;
  Canvas canvas(size, size);
  canvas.Shadow(Shape::Circle(c, r), 0, s * 0.02F, s * 0.04F, ColorF{0, 0, 0, 0.3F});
  canvas.Fill(Shape::Circle(c, r), ColorF::Hex(0xA86A00));
  canvas.Fill(Shape::Circle(c, r * 0.93F),
              Paint::Linear(Point{c.x - r, c.y - r}, ColorF::Hex(0xFFE680), Point{c.x + r, c.y + r},
                            ColorF::Hex(0xE09A00)));
  canvas.Fill(Shape::Circle(c, r * 0.74F), ColorF::Hex(0xC98500));
  // The gradient runs opposite to that of the outer face, bright at the lower right, so the middle
  // looks pressed in.
  canvas.Fill(Shape::Circle(c, r * 0.70F),
              Paint::Linear(Point{c.x + r, c.y + r}, ColorF::Hex(0xFFE27A), Point{c.x - r, c.y - r},
                            ColorF::Hex(0xE9A90C)));
  const Shape star = Shape::Star(c, r * 0.48F, r * 0.2F, 5);
  canvas.Fill(star.Translate(s * 0.01F, s * 0.015F), ColorF::Hex(0xB07400));
  canvas.Fill(star, ColorF::Hex(0xFFF1B0));
  // 290 + 70 = 360, so the glint ends at twelve o'clock; its radius lies about midway across the
  // band between 0.74 r and 0.93 r.
  canvas.Fill(Shape::Arc(c, r * 0.84F, 290, 70, s * 0.035F), ColorF{1, 1, 1, 0.7F});
  return canvas.ToPicture("Coin");
}

Picture CameraModeIcon(bool automatic, int size) {
  const float s = F(size);
  const Point c{s * 0.5F, s * 0.5F};
  const ColorF ink = ColorF::Hex(0xFFFFFF);
  Canvas canvas(size, size);
  canvas.Fill(Shape::Circle(c, s * 0.48F), ColorF{0, 0, 0, 0.35F});
  CameraBody(canvas, Point{c.x, c.y + s * 0.03F}, s * 0.42F, ink);
  if (automatic) {
    // Focus brackets in the four corners.
    const float a = s * 0.26F;
    const float l = s * 0.1F;
    const float w = s * 0.04F;
    // The signs pick the corner, and subtracting them runs both strokes back towards the centre:
    // at size 100 the upper left corner is (24, 24), with strokes to (34, 24) and (24, 34).
    for (const float sx : {-1.0F, 1.0F}) {
      for (const float sy : {-1.0F, 1.0F}) {
        const Point corner{c.x + sx * a, c.y + sy * a};
        canvas.Fill(Shape::Line(corner, Point{corner.x - sx * l, corner.y}, w), ink);
        canvas.Fill(Shape::Line(corner, Point{corner.x, corner.y - sy * l}, w), ink);
      }
    }
  } else {
    // Tips at 0.4 s stay within the backing disc of radius 0.48 s.
    const float reach = s * 0.4F;
    const float head = s * 0.07F;
    canvas.Fill(Arrow(Point{c.x, c.y - reach}, 0, head), ink);
    canvas.Fill(Arrow(Point{c.x + reach, c.y}, 90, head), ink);
    canvas.Fill(Arrow(Point{c.x, c.y + reach}, 180, head), ink);
    canvas.Fill(Arrow(Point{c.x - reach, c.y}, 270, head), ink);
  }
  return canvas.ToPicture(automatic ? "CameraAuto" : "CameraManual");
}

Picture ToggleSwitch(bool on, int width, int height) {
  const float w = F(width);
  const float h = F(height);
  Canvas canvas(width, height);
  const Shape track = Shape::RoundedRect(Box{2, 2, w - 2, h - 2}, h * 0.5F);
  canvas.Fill(track, ColorF::Hex(on ? 0x34C759 : 0xB9BEC6));
  canvas.Fill(track.Offset(-1.0F).Outline(1.5F), ColorF{0, 0, 0, 0.12F});
  // The track is inset by 2 pixels, so taking off 6 leaves 4 around the knob. Height 60 gives a
  // radius of 24; the height must exceed 12 for the radius to be positive.
  const float r = h * 0.5F - 6.0F;
  const Point knob{on ? w - h * 0.5F : h * 0.5F, h * 0.5F};
  canvas.Shadow(Shape::Circle(knob, r), 0, 2, 5, ColorF{0, 0, 0, 0.3F});
  canvas.Fill(Shape::Circle(knob, r), Paint::Linear(Point{0, knob.y - r}, ColorF::Hex(0xFFFFFF),
                                                    Point{0, knob.y + r}, ColorF::Hex(0xE8E8E8)));
  return canvas.ToPicture(on ? "ToggleOn" : "ToggleOff");
}

}  // namespace quarzel::art
