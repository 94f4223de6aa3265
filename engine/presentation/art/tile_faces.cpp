/*
 * Paints domino faces and backs as pictures, layering shapes and gradients from back to front. For
 * a face, the theme picks a palette, the empty body is painted on a canvas, and pips and divider
 * go over a copy of it before the canvas becomes a named picture. A list of faces paints the body
 * once and reuses it for every tile. The back has its own colours but takes the same outline, so
 * both sides match at the edge. Shrinking works on finished pictures and averages their pixels.
 */
#include "engine/presentation/art/tile_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/presentation/art/canvas.h"

namespace quarzel::art {

namespace {

constexpr float kW = static_cast<float>(kTileFaceWidth);
constexpr float kH = static_cast<float>(kTileFaceHeight);
constexpr float kCorner = 15.0F;
// Pip centres in a column of three are 0.25 x 130 = 32.5 pixels apart. Coloured pips, drawn half a
// pixel larger than this radius, are 24 across and leave 8.5 between them; a much larger radius
// makes them touch.
constexpr float kPipRadius = 11.5F;

// PaletteFor fills this by position, so the field order must agree with it; all fields are ColorF,
// and the compiler would not notice a swap. `pip` and `pipCore` serve the classic style only.
struct TilePalette {
  ColorF bodyTop;
  ColorF bodyBottom;
  ColorF rim;
  ColorF bevelLight;
  ColorF divider;
  ColorF dividerLight;
  ColorF pip;
  ColorF pipCore;
};

TilePalette PaletteFor(ArtTheme theme) {
  if (theme == ArtTheme::Light) {
    return TilePalette{ColorF::Hex(0xFBF6EA), ColorF::Hex(0xEADFC6),
                       ColorF::Hex(0xB9A985), ColorF::Hex(0xFFFFFF, 0.85F),
                       ColorF::Hex(0x7C6F57), ColorF::Hex(0xFFFFFF, 0.8F),
                       ColorF::Hex(0x16130F), ColorF::Hex(0x3A342B)};
  }
  return TilePalette{ColorF::Hex(0x45494F), ColorF::Hex(0x2C2F33),
                     ColorF::Hex(0x141517), ColorF::Hex(0xFFFFFF, 0.16F),
                     ColorF::Hex(0x17181A), ColorF::Hex(0xFFFFFF, 0.14F),
                     ColorF::Hex(0xF1EBDD), ColorF::Hex(0xFFFFFF)};
}

// Style 2 gives every pip count its own colour, so values read at a glance.
ColorF ColouredPip(int pips, ArtTheme theme) {
  // Slot 0 is filler, so a pip count is its own index.
  static constexpr std::uint32_t kLight[7] = {0x000000, 0xD62839, 0xE07A1F, 0x1F9E89,
                                              0x2F6FDE, 0x7B3FD6, 0x23883F};
  static constexpr std::uint32_t kDark[7] = {0x000000, 0xFF5A68, 0xFFA24A, 0x3FD6BC,
                                             0x69A2FF, 0xB188FF, 0x5FD27A};
  const int index = std::clamp(pips, 1, 6);
  return ColorF::Hex(theme == ArtTheme::Light ? kLight[index] : kDark[index]);
}

// The half-pixel inset puts the edge at 0.5 to 129.5 across and 0.5 to 259.5 down, inside the
// canvas, which leaves room to antialias it.
Shape TileBody() {
  return Shape::RoundedRect(Box{0.5F, 0.5F, kW - 0.5F, kH - 0.5F}, kCorner);
}

void DrawBody(Canvas& canvas, const TilePalette& palette) {
  const Shape body = TileBody();
  canvas.Fill(body, palette.rim);
  // Shrinking by 2.5 pixels leaves a band of that width in the rim colour, so this fill has to
  // follow the one above.
  canvas.Fill(body.Offset(-2.5F), Paint::Linear(Point{0, 0}, palette.bodyTop, Point{kW * 0.3F, kH},
                                                palette.bodyBottom));
  // A soft highlight along the upper left edge gives the tile some thickness.
  canvas.Fill(body.Offset(-4.0F).Outline(2.0F),
              Paint::Linear(Point{0, 0}, palette.bevelLight, Point{kW * 0.55F, kH * 0.55F},
                            palette.bevelLight.WithAlpha(0.0F)),
              1.5F);
}

void DrawDivider(Canvas& canvas, const TilePalette& palette, ArtTheme theme) {
  const float y = kH * 0.5F;
  // The light line must come first. It spans y 130.75 to 133.25 and the dark one drawn over it
  // 128.25 to 131.75, so 1.5 pixels of light stay visible below the groove and make it look cut
  // in.
  canvas.Fill(Shape::Line(Point{16, y + 2.0F}, Point{kW - 16, y + 2.0F}, 2.5F),
              palette.dividerLight);
  canvas.Fill(Shape::Line(Point{16, y}, Point{kW - 16, y}, 3.5F), palette.divider);
  // The brass pin at the centre of classic tiles.
  const Point pin{kW * 0.5F, y};
  const ColorF brassLight = ColorF::Hex(theme == ArtTheme::Light ? 0xF3D98B : 0xE2C475);
  const ColorF brassDark = ColorF::Hex(theme == ArtTheme::Light ? 0x9C7A2A : 0x7E6224);
  canvas.Fill(Shape::Circle(pin, 7.0F), brassDark);
  canvas.Fill(Shape::Circle(pin, 5.5F),
              Paint::Radial(Point{pin.x - 2.0F, pin.y - 2.0F}, 7.0F, brassLight, brassDark));
}

void DrawPip(Canvas& canvas, Point c, int pips, ArtTheme theme, TileStyle style,
             const TilePalette& palette) {
  if (style == TileStyle::Classic) {
    // Drilled pip: a dark hollow, lit from the upper left.
    canvas.Fill(Shape::Circle(Point{c.x + 0.8F, c.y + 1.2F}, kPipRadius + 0.8F),
                palette.bevelLight.WithAlpha(theme == ArtTheme::Light ? 0.9F : 0.25F));
    // The gradient centre sits to the lower right, away from the light, which reads as a hollow;
    // the coloured pip below puts it to the upper left and reads as a bulge.
    canvas.Fill(Shape::Circle(c, kPipRadius),
                Paint::Radial(Point{c.x + 3.0F, c.y + 3.5F}, kPipRadius * 1.3F, palette.pipCore,
                              palette.pip));
    return;
  }
  // Coloured glossy pip with a darker rim and a spot of light.
  const ColorF colour = ColouredPip(pips, theme);
  canvas.Fill(Shape::Circle(c, kPipRadius + 0.5F), colour.Lighter(-0.35F));
  canvas.Fill(Shape::Circle(c, kPipRadius - 1.2F),
              Paint::Radial(Point{c.x - 3.0F, c.y - 3.5F}, kPipRadius * 1.5F, colour.Lighter(0.35F),
                            colour));
  canvas.Fill(Shape::Ellipse(Point{c.x - 3.5F, c.y - 4.5F}, 3.8F, 2.6F), ColorF{1, 1, 1, 0.75F},
              1.5F);
}

// A half is a square of side kW, so both fractions scale by kW and `top` alone tells the halves
// apart. The pip at (0.25, 0.75) with top 130 lands at (32.5, 227.5). This holds while a face is
// twice as high as it is wide.
void DrawHalf(Canvas& canvas, int pips, float top, ArtTheme theme, TileStyle style,
              const TilePalette& palette) {
  for (const auto& [fx, fy] : PipLayout(pips)) {
    DrawPip(canvas, Point{fx * kW, top + fy * kW}, pips, theme, style, palette);
  }
}

}  // namespace

const std::array<TilePips, kDoubleSixTileCount>& DoubleSixOrder() {
  static const std::array<TilePips, kDoubleSixTileCount> order = [] {
    std::array<TilePips, kDoubleSixTileCount> tiles{};
    std::size_t i = 0;
    for (int a = 0; a <= 6; ++a) {
      // Starting b at a gives each pair once: 7 + 6 + 5 + 4 + 3 + 2 + 1 = 28. The array has just
      // that many slots and the index is not checked, so the loops and kDoubleSixTileCount must
      // change together.
      for (int b = a; b <= 6; ++b) {
        tiles[i++] = TilePips{a, b};
      }
    }
    return tiles;
  }();
  return order;
}

std::vector<std::array<float, 2>> PipLayout(int pips) {
  constexpr float kLow = 0.25F;
  constexpr float kMid = 0.5F;
  constexpr float kHigh = 0.75F;
  // Clamping makes -1 the empty layout and 9 the layout of a six; `default` is reached for 0
  // alone.
  switch (std::clamp(pips, 0, 6)) {
    case 1:
      return {{kMid, kMid}};
    case 2:
      return {{kLow, kLow}, {kHigh, kHigh}};
    case 3:
      return {{kLow, kLow}, {kMid, kMid}, {kHigh, kHigh}};
    case 4:
      return {{kLow, kLow}, {kHigh, kLow}, {kLow, kHigh}, {kHigh, kHigh}};
    case 5:
      return {{kLow, kLow}, {kHigh, kLow}, {kMid, kMid}, {kLow, kHigh}, {kHigh, kHigh}};
    case 6:
      return {{kLow, kLow},  {kLow, kMid},  {kLow, kHigh},
              {kHigh, kLow}, {kHigh, kMid}, {kHigh, kHigh}};
    default:
      return {};
  }
}

namespace {

Canvas BlankBody(const TilePalette& palette) {
  Canvas canvas(kTileFaceWidth, kTileFaceHeight);
  DrawBody(canvas, palette);
  return canvas;
}

// Draws the pips and divider over a copy of the plain body.
Picture FaceOnBody(const Canvas& body, TilePips pips, ArtTheme theme, TileStyle style,
                   const TilePalette& palette) {
  // TileFaceList hands the same body to the next tile, so it must stay unpainted here.
  Canvas canvas = body;
  DrawHalf(canvas, pips.leftDots, 0.0F, theme, style, palette);
  DrawHalf(canvas, pips.rightDots, kH * 0.5F, theme, style, palette);
  DrawDivider(canvas, palette, theme);
  return canvas.ToPicture("Tile" + ToName(theme) + ToName(style) + std::to_string(pips.leftDots) +
                          "-" + std::to_string(pips.rightDots));
}

}  // namespace

Picture TileFace(TilePips pips, ArtTheme theme, TileStyle style) {
  const TilePalette palette = PaletteFor(theme);
  return FaceOnBody(BlankBody(palette), pips, theme, style, palette);
}

// An empty span gives an empty list, which then has no element 0 to serve as a base image.
std::vector<PicturePtr> TileFaceList(ArtTheme theme, TileStyle style,
                                     std::span<const TilePips> tiles) {
  const TilePalette palette = PaletteFor(theme);
  const Canvas body = BlankBody(palette);
  std::vector<PicturePtr> faces;
  faces.reserve(tiles.size());
  for (const TilePips& pips : tiles) {
    faces.push_back(std::make_shared<const Picture>(FaceOnBody(body, pips, theme, style, palette)));
  }
  return faces;
}

// Sizes divide as integers, so source pixels left over at the right and bottom are dropped: 130 /
// 4 is 32, and the last two columns go unread. Neither side falls below one pixel, and a factor
// below 1 counts as 1.
Picture Shrunk(const Picture& picture, int factor) {
  factor = std::max(factor, 1);
  const int w = std::max(picture.Width() / factor, 1);
  const int h = std::max(picture.Height() / factor, 1);
  Picture out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      int n = 0;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          const int sx = x * factor + dx;
          const int sy = y * factor + dy;
          if (sx >= picture.Width() || sy >= picture.Height())
            continue;
          const Color c = picture.GetPixel(sx, sy);
          const float ca = static_cast<float>(c.a) / 255.0F;
          // Two opaque pixels of red 200 with two fully transparent black ones give r = 400 and a
          // = 2, so the result is red 200 at about half alpha. A plain average would give red 100,
          // a dark fringe around the tile.
          r += static_cast<float>(c.r) * ca;
          g += static_cast<float>(c.g) * ca;
          b += static_cast<float>(c.b) * ca;
          a += ca;
          ++n;
        }
      }
      // Also guards the divisions below; the pixel keeps the value the new picture gave it.
      if (n == 0 || a <= 0)
        continue;
      out.SetPixel(x, y,
                   Color{RoundToByte(r / a), RoundToByte(g / a), RoundToByte(b / a),
                         RoundToByte(a / static_cast<float>(n) * 255.0F)});
    }
  }
  out.name = picture.name + "/" + std::to_string(factor);
  return out;
}

// The result refers into this object, so the object must outlive its use.
const std::vector<PicturePtr>& TileFaceLists::For(ArtTheme theme, TileStyle style) const {
  if (theme == ArtTheme::Light) {
    return style == TileStyle::Classic ? lightModeDominoType1Textures
                                       : lightModeDominoType2Textures;
  }
  return style == TileStyle::Classic ? darkModeDominoType1Textures : darkModeDominoType2Textures;
}

// The order must match the fields of TileFaceLists, whose types are all alike. The double-six set
// makes 4 x 28 = 112 pictures.
TileFaceLists MakeTileFaceLists(std::span<const TilePips> tiles) {
  return TileFaceLists{TileFaceList(ArtTheme::Light, TileStyle::Classic, tiles),
                       TileFaceList(ArtTheme::Light, TileStyle::Coloured, tiles),
                       TileFaceList(ArtTheme::Dark, TileStyle::Classic, tiles),
                       TileFaceList(ArtTheme::Dark, TileStyle::Coloured, tiles)};
}

Picture TileBack(ArtTheme theme) {
  const bool light = theme == ArtTheme::Light;
  const ColorF top = ColorF::Hex(light ? 0x2D6A9F : 0x5A2E46);
  const ColorF bottom = ColorF::Hex(light ? 0x173E63 : 0x34182A);
  const ColorF gold = ColorF::Hex(light ? 0xF0CF7A : 0xD9B765);
  Canvas canvas(kTileFaceWidth, kTileFaceHeight);
  const Shape body = TileBody();
  canvas.Fill(body, ColorF::Hex(light ? 0x0F2740 : 0x1E0D17));
  canvas.Fill(body.Offset(-2.5F), Paint::Linear(Point{0, 0}, top, Point{kW * 0.3F, kH}, bottom));
  canvas.Fill(Shape::RoundedRect(Box{12, 12, kW - 12, kH - 12}, 9.0F).Outline(2.5F),
              gold.WithAlpha(0.85F));
  canvas.Fill(Shape::RoundedRect(Box{18, 18, kW - 18, kH - 18}, 6.0F).Outline(1.0F),
              gold.WithAlpha(0.45F));
  // A diamond lattice inside the frame, faint.
  const Shape inner = Shape::RoundedRect(Box{19, 19, kW - 19, kH - 19}, 5.0F);
  for (int k = -10; k <= 10; ++k) {
    // Offsets run from -260 to 260. The lines cross the full height at 45 degrees, so offsets down
    // to -260 are needed to reach the lower left corner, and the clipping to `inner` keeps them
    // off the gold frame.
    const float offset = static_cast<float>(k) * 26.0F;
    canvas.Fill(Shape::Line(Point{offset, 0}, Point{offset + kH, kH}, 1.2F).Intersect(inner),
                ColorF{1, 1, 1, 0.08F});
    canvas.Fill(Shape::Line(Point{offset + kH, 0}, Point{offset, kH}, 1.2F).Intersect(inner),
                ColorF{1, 1, 1, 0.08F});
  }
  const Point centre{kW * 0.5F, kH * 0.5F};
  // Painted after the lattice, to hide it behind the star.
  canvas.Fill(Shape::Circle(centre, 30.0F), bottom.Lighter(-0.2F));
  canvas.Fill(Shape::Circle(centre, 30.0F).Outline(2.5F), gold);
  canvas.Fill(Shape::Star(centre, 22.0F, 9.0F, 5),
              Paint::Linear(Point{centre.x, centre.y - 22}, gold.Lighter(0.3F),
                            Point{centre.x, centre.y + 22}, gold.Lighter(-0.2F)));
  // The highlight of the upper edge, as on the faces.
  canvas.Fill(body.Offset(-4.0F).Outline(2.0F),
              Paint::Linear(Point{0, 0}, ColorF{1, 1, 1, 0.25F}, Point{kW * 0.55F, kH * 0.55F},
                            ColorF{1, 1, 1, 0.0F}),
              1.5F);
  return canvas.ToPicture("TileBack" + ToName(theme));
}

}  // namespace quarzel::art
