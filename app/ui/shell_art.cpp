/*
 * Draws the shell's pictures from geometric shapes at run time and hands them out through shared
 * pointers. A cached function packs its arguments into a key for its own function-local map, and
 * its drawing lambda runs only when that key is new. The maps have no lock and drop nothing, so
 * their pictures live until the program ends. Canvas fills are layered in statement order, which
 * makes the order of calls part of each design; panels instead compute their pixels directly.
 * AdArtwork stands apart: it returns its picture by value and touches no map.
 */
#include "app/ui/shell_art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <tuple>
#include <vector>

#include "engine/presentation/art/canvas.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/art/tile_faces.h"
#include "engine/presentation/art/ui_pieces.h"

namespace quarzel::ui {
namespace {

using art::Box;
using art::ColorF;
using art::Point;
using art::Shape;

// The key must hold everything that changes the drawing, because a hit returns the stored picture
// without running make. Callers asking for the same key get the same object, so altering a
// returned picture would alter it for every holder. Key is deduced from both the map and the
// argument, so the two types must match exactly.
template <typename Key, typename Make>
PicturePtr Cached(std::map<Key, PicturePtr>& cache, const Key& key, Make make) {
  auto it = cache.find(key);
  if (it != cache.end())
    return it->second;
  auto picture = std::make_shared<Picture>(make());
  cache.emplace(key, picture);
  return picture;
}

float F(int v) {
  return static_cast<float>(v);
}

Picture DrawIcon(Icon icon) {
  constexpr int s = 96;
  art::Canvas c(s, s);
  const Point mid{48, 48};
  const ColorF white{1, 1, 1, 1};
  // There is no default case: an Icon value without a case of its own would come back as a picture
  // with nothing drawn on it, and would then be cached like that.
  switch (icon) {
    case Icon::Error: {
      c.Fill(Shape::Circle(mid, 44), ColorF::Hex(0xE04848));
      c.Fill(Shape::Line({48, 24}, {48, 56}, 11), white);
      c.Fill(Shape::Circle({48, 72}, 6.5F), white);
      break;
    }
    case Icon::Success: {
      c.Fill(Shape::Circle(mid, 44), ColorF::Hex(0x3DAA5C));
      c.Fill(Shape::Line({28, 50}, {42, 64}, 10).Union(Shape::Line({42, 64}, {70, 32}, 10)), white);
      break;
    }
    case Icon::Close:
      c.Fill(Shape::Line({26, 26}, {70, 70}, 11).Union(Shape::Line({70, 26}, {26, 70}, 11)), white);
      break;
    case Icon::Back:
      c.Fill(Shape::Line({24, 48}, {72, 48}, 11)
                 .Union(Shape::Line({24, 48}, {46, 26}, 11))
                 .Union(Shape::Line({24, 48}, {46, 70}, 11)),
             white);
      break;
    case Icon::ChevronUp:
      c.Fill(Shape::Line({22, 62}, {48, 34}, 11).Union(Shape::Line({48, 34}, {74, 62}, 11)), white);
      break;
    case Icon::ChevronDown:
      c.Fill(Shape::Line({22, 34}, {48, 62}, 11).Union(Shape::Line({48, 62}, {74, 34}, 11)), white);
      break;
    case Icon::Check:
      c.Fill(Shape::Line({22, 50}, {40, 68}, 12).Union(Shape::Line({40, 68}, {74, 28}, 12)), white);
      break;
    case Icon::Medal: {
      // The two ribbons mirror each other about x = 48 and both end at y = 40. The medal disc,
      // centred at y = 62 with radius 28, reaches up to y = 34, so drawing it afterwards hides the
      // ribbon ends.
      c.Fill(Shape::Polygon({{30, 4}, {46, 4}, {56, 40}, {40, 40}}), ColorF::Hex(0xD6443C));
      c.Fill(Shape::Polygon({{66, 4}, {50, 4}, {40, 40}, {56, 40}}), ColorF::Hex(0x3C6AD6));
      c.Shadow(Shape::Circle({48, 62}, 28), 0, 3, 4, ColorF{0, 0, 0, 0.35F});
      c.Fill(Shape::Circle({48, 62}, 28),
             art::Paint::Radial({42, 54}, 34, ColorF::Hex(0xFFE680), ColorF::Hex(0xD09A1C)));
      c.Fill(Shape::Star({48, 62}, 17, 7, 5), ColorF::Hex(0xFFF6C8));
      break;
    }
    case Icon::Trophy: {
      const ColorF gold = ColorF::Hex(0xF2C230);
      // The second box, with a radius of only 2, squares off the cup's upper corners; the lower
      // ones keep the radius of 14.
      c.Fill(Shape::RoundedRect(Box{26, 10, 70, 50}, 14)
                 .Union(Shape::RoundedRect(Box{26, 10, 70, 26}, 2)),
             gold);
      c.Fill(Shape::Arc({24, 28}, 12, 180, 180, 6).Union(Shape::Arc({72, 28}, 12, 0, 180, 6)),
             gold);
      c.Fill(Shape::RoundedRect(Box{43, 48, 53, 70}, 2), gold);
      c.Fill(Shape::RoundedRect(Box{30, 70, 66, 84}, 4), gold);
      break;
    }
    case Icon::Gear: {
      // Eight thick spokes, 45 degrees apart, reach 40 from the middle and stand out as teeth
      // beyond the disc of radius 30. They all start at the centre, so the hole has to be cut
      // after the union or the spokes would fill it.
      Shape teeth = Shape::Circle(mid, 30);
      for (int i = 0; i < 8; ++i) {
        const float a = F(i) * std::numbers::pi_v<float> / 4;
        teeth = teeth.Union(Shape::Line(mid, {48 + 40 * std::cos(a), 48 + 40 * std::sin(a)}, 14));
      }
      c.Fill(teeth.Subtract(Shape::Circle(mid, 13)), white);
      break;
    }
    case Icon::Info:
      c.Fill(Shape::Circle(mid, 42).Subtract(Shape::Circle(mid, 34)), white);
      c.Fill(Shape::Circle({48, 28}, 6), white);
      c.Fill(Shape::Line({48, 44}, {48, 70}, 10), white);
      break;
    case Icon::Question:
      c.Fill(Shape::Arc({48, 36}, 16, 270, 250, 10), white);
      c.Fill(Shape::Line({50, 52}, {48, 60}, 10), white);
      c.Fill(Shape::Circle({48, 76}, 6), white);
      break;
    case Icon::Power:
      // A sweep of 300 degrees starting at 30 leaves a gap of 60 degrees centred on the top, where
      // the upright stroke passes through.
      c.Fill(Shape::Arc(mid, 30, 30, 300, 10), white);
      c.Fill(Shape::Line({48, 12}, {48, 46}, 10), white);
      break;
    case Icon::Share:
      c.Fill(Shape::Line({30, 48}, {66, 26}, 6).Union(Shape::Line({30, 48}, {66, 70}, 6)), white);
      c.Fill(Shape::Circle({30, 48}, 12)
                 .Union(Shape::Circle({66, 26}, 12))
                 .Union(Shape::Circle({66, 70}, 12)),
             white);
      break;
    case Icon::Person:
      c.Fill(Shape::Circle({48, 32}, 18), white);
      c.Fill(Shape::RoundedRect(Box{18, 56, 78, 92}, 26), white);
      break;
    case Icon::Chat:
      c.Fill(Shape::RoundedRect(Box{12, 14, 84, 66}, 18)
                 .Union(Shape::Polygon({{28, 60}, {48, 60}, {24, 84}})),
             white);
      break;
    case Icon::Globe:
      c.Fill(Shape::Circle(mid, 40).Subtract(Shape::Circle(mid, 33)), white);
      c.Fill(Shape::Ellipse(mid, 18, 40).Subtract(Shape::Ellipse(mid, 12, 34)), white);
      c.Fill(Shape::Line({10, 48}, {86, 48}, 6), white);
      break;
    case Icon::Lock:
      c.Fill(Shape::Arc({48, 38}, 18, 270, 180, 9), white);
      c.Fill(Shape::RoundedRect(Box{20, 40, 76, 86}, 10).Subtract(Shape::Circle({48, 60}, 7)),
             white);
      break;
    case Icon::Signal:
      for (int i = 0; i < 4; ++i) {
        // Bars 12 wide stand at x = 18, 36, 54 and 72 with gaps of 6. Their tops climb by 15 each,
        // from y = 63 to y = 18, over a shared bottom at 82.
        const float x = 18 + F(i) * 18;
        c.Fill(Shape::RoundedRect(Box{x, 78 - F(i + 1) * 15, x + 12, 82}, 3), white);
      }
      break;
    case Icon::ConnectionLost: {
      c.Fill(Shape::Circle(mid, 44), ColorF::Hex(0xE0852C));
      for (int i = 0; i < 4; ++i) {
        const float x = 24 + F(i) * 13;
        c.Fill(Shape::RoundedRect(Box{x, 70 - F(i + 1) * 10, x + 9, 72}, 2), white);
      }
      // A wider stroke in the disc's own colour goes first and cuts a diagonal channel through the
      // bars, so the white slash drawn over it keeps a clear edge of about 3.5 on each side.
      c.Fill(Shape::Line({22, 24}, {74, 74}, 13), ColorF::Hex(0xE0852C));
      c.Fill(Shape::Line({24, 26}, {72, 72}, 6), white);
      break;
    }
    case Icon::LeftGame: {
      c.Fill(Shape::Circle(mid, 44), ColorF::Hex(0x4A78D6));
      c.Fill(Shape::Circle({38, 34}, 11), white);
      c.Fill(Shape::RoundedRect(Box{20, 50, 56, 74}, 12), white);
      c.Fill(Shape::Line({58, 48}, {78, 48}, 7)
                 .Union(Shape::Line({78, 48}, {68, 38}, 7))
                 .Union(Shape::Line({78, 48}, {68, 58}, 7)),
             white);
      break;
    }
    case Icon::NoRecord: {
      c.Fill(Shape::Circle(mid, 44), ColorF::Hex(0x7A8294));
      c.Fill(Shape::RoundedRect(Box{30, 22, 66, 74}, 5)
                 .Subtract(Shape::RoundedRect(Box{36, 28, 60, 68}, 2)),
             white);
      c.Fill(Shape::Line({40, 40}, {56, 56}, 6).Union(Shape::Line({56, 40}, {40, 56}, 6)), white);
      break;
    }
  }
  return c.ToPicture("icon");
}

// Panels are the largest pictures of the screens, so they are drawn by one direct pass
// over the pixels (body gradient, border and drop shadow from one rounded-box distance)
// rather than by layered shape fills.
Picture PanelPicture(int width, int height, art::ArtTheme theme) {
  // Width and height should each be at least 76, twice the margin plus the radius; below that
  // halfW - kRadius or halfH - kRadius turns negative and the distance no longer describes a
  // rounded box.
  Picture p(width, height);
  const bool dark = theme == art::ArtTheme::Dark;
  const ColorF top = dark ? ColorF::Hex(0x3C404B) : ColorF::Hex(0xFFFFFF);
  const ColorF bottom = dark ? ColorF::Hex(0x2A2D35) : ColorF::Hex(0xEEF1F6);
  const ColorF border = dark ? ColorF::Hex(0x5A5F6C) : ColorF::Hex(0xD3D8E2);
  constexpr float kMargin = 12;
  constexpr float kRadius = 26;
  constexpr float kBorder = 2;
  constexpr float kShadowDrop = 4;
  const float halfW = F(width) / 2 - kMargin;
  const float halfH = F(height) / 2 - kMargin;
  // The result is negative inside, zero on the edge and positive outside. For a width of 200,
  // halfW is 88; at x = 190 on the middle row qx is 90 - 62 = 28, and 28 - 26 gives 2, the point
  // being 2 px outside.
  auto box = [&](float x, float y) {
    // Signed distance to the rounded box centred in the picture.
    const float qx = std::fabs(x - F(width) / 2) - (halfW - kRadius);
    const float qy = std::fabs(y - F(height) / 2) - (halfH - kRadius);
    const float ox = std::max(qx, 0.0F);
    const float oy = std::max(qy, 0.0F);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0F) - kRadius;
  };
  auto& bytes = p.MutablePixels();
  // These limits bound the area where the full formula would give plain body colour: at least 4 px
  // inside the sides, clear of the border's soft inner edge, and in rows beyond the reach of the
  // rounded corners. A thicker border moves innerX with it; a larger radius moves innerY.
  const float innerX = halfW - kBorder - 2;
  const float innerY = halfH - kRadius - 1;
  for (int y = 0; y < height; ++y) {
    // Runs from 0 in the first row to 1 in the last; the max keeps a picture one row high from
    // dividing by zero.
    const float t = F(y) / F(std::max(1, height - 1));
    const ColorF body = art::Mix(top, bottom, t);
    const Color solid = body.ToColor();
    const bool straightRow = std::fabs(F(y) + 0.5F - F(height) / 2) < innerY;
    for (int x = 0; x < width; ++x) {
      if (straightRow && std::fabs(F(x) + 0.5F - F(width) / 2) < innerX) {
        // Well inside the body: its colour alone.
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              4;
        bytes[i] = solid.r;
        bytes[i + 1] = solid.g;
        bytes[i + 2] = solid.b;
        bytes[i + 3] = 255;
        continue;
      }
      const float px = F(x) + 0.5F;
      const float py = F(y) + 0.5F;
      const float d = box(px, py);
      // Sampling 4 px higher moves the shadow 4 px down. Its strength is 0.3 under the box and
      // falls with the square of the distance, reaching zero at 12 px; at 6 px it is 0.3 * 0.25 =
      // 0.075.
      const float shadowD = box(px, py - kShadowDrop);
      const float shadow = 0.3F * std::clamp(1.0F - shadowD / kMargin, 0.0F, 1.0F) *
                           std::clamp(1.0F - shadowD / kMargin, 0.0F, 1.0F);
      // A pixel whose centre lies exactly on the edge gets half cover, which smooths the outline
      // over one pixel.
      const float cover = std::clamp(0.5F - d, 0.0F, 1.0F);
      const float edge = std::clamp(d + kBorder + 0.5F, 0.0F, 1.0F);  // 1 within the border
      ColorF c = art::Mix(body, border, edge);
      // Panel over its shadow, straight alpha.
      const float a = cover + shadow * (1 - cover);
      if (a <= 0) {
        continue;
      }
      // The shadow is black and adds nothing to the colour, so only the panel's share counts,
      // divided by the total alpha. With cover 0.5 and shadow 0.2, a is 0.6 and the colour is
      // scaled by 0.83. The early continue above guarantees that a is not zero here.
      c.r = c.r * cover / a;
      c.g = c.g * cover / a;
      c.b = c.b * cover / a;
      c.a = a;
      p.SetPixel(x, y, c.ToColor());
    }
  }
  p.name = dark ? "panel-dark" : "panel-light";
  return p;
}

}  // namespace

PicturePtr Backdrop(art::ArtTheme theme) {
  static std::map<int, PicturePtr> cache;
  return Cached(cache, static_cast<int>(theme), [theme] {
    // A quarter of the 720 x 1280 screen root in each direction, so the proportions match when it
    // is stretched over a screen.
    constexpr int w = 180;
    constexpr int h = 320;
    art::Canvas c(w, h);
    const bool dark = theme == art::ArtTheme::Dark;
    const ColorF top = dark ? ColorF::Hex(0x4A4E58) : ColorF::Hex(0xFFFFFF);
    const ColorF bottom = dark ? ColorF::Hex(0x1C1E24) : ColorF::Hex(0xC9CED8);
    // The box overshoots the canvas by 2 on each side, so any softness at its edge falls outside
    // the picture.
    c.Fill(Shape::RoundedRect(Box{-2, -2, F(w) + 2, F(h) + 2}, 0),
           art::Paint::Linear({0, 0}, top, {0, F(h)}, bottom));
    // Faint tiles scattered as a pattern, so large grounds are not flat.
    for (int i = 0; i < 9; ++i) {
      // The remainders spread the tiles without a random source, so the pattern is the same on
      // every run. For i = 3, x is 201 % 180 = 21 and y is 20 + 339 % 290 = 69.
      const float x = F((i * 67) % w);
      const float y = F(20 + (i * 113) % (h - 30));
      c.Fill(Shape::RoundedRect(Box{x, y, x + 14, y + 28}, 3),
             ColorF{1, 1, 1, dark ? 0.05F : 0.22F});
    }
    c.Fill(Shape::Circle({F(w) / 2, F(h) * 0.3F}, F(w) * 0.8F),
           ColorF{1, 1, 1, dark ? 0.04F : 0.1F}, 60);
    return c.ToPicture(dark ? "backdrop-dark" : "backdrop-light");
  });
}

PicturePtr ButtonGround(int width, int height, art::ArtTheme theme) {
  static std::map<std::tuple<int, int, int>, PicturePtr> cache;
  // Each distinct size and theme adds a picture that is never released, so a size that changes
  // continuously, as in an animation, would keep growing the map.
  return Cached(cache, std::tuple{width, height, static_cast<int>(theme)},
                [=] { return art::ButtonBackground(width, height, theme); });
}

PicturePtr PanelGround(int width, int height, art::ArtTheme theme) {
  static std::map<std::tuple<int, int, int>, PicturePtr> cache;
  return Cached(cache, std::tuple{width, height, static_cast<int>(theme)},
                [=] { return PanelPicture(width, height, theme); });
}

PicturePtr ToggleSprite(bool on) {
  static std::map<bool, PicturePtr> cache;
  return Cached(cache, on, [on] { return art::ToggleSwitch(on); });
}

PicturePtr Coin() {
  static std::map<int, PicturePtr> cache;
  // The constant key makes this a cache of one entry; DefaultAvatar can use 0 as well because its
  // map is separate.
  return Cached(cache, 0, [] { return art::CoinIcon(96); });
}

PicturePtr IconPicture(Icon icon) {
  static std::map<int, PicturePtr> cache;
  return Cached(cache, static_cast<int>(icon), [icon] { return DrawIcon(icon); });
}

PicturePtr SpinnerRing(int size) {
  static std::map<int, PicturePtr> cache;
  return Cached(cache, size, [size] {
    art::Canvas c(size, size);
    const float r = F(size) / 2;
    // Radius and stroke both scale with the size: at 100 they are 39 and 12. The 270-degree sweep
    // leaves a quarter of the ring open.
    c.Fill(Shape::Arc({r, r}, r * 0.78F, 0, 270, r * 0.24F), ColorF{1, 1, 1, 1});
    return c.ToPicture("spinner");
  });
}

PicturePtr RoundedFill(int width, int height, int radius, float shade) {
  static std::map<std::tuple<int, int, int, int>, PicturePtr> cache;
  // The shade enters the key in whole thousandths, 0.8 becoming 800. Shades that truncate to the
  // same number share whichever picture was drawn first.
  return Cached(cache, std::tuple{width, height, radius, static_cast<int>(shade * 1000)}, [=] {
    art::Canvas c(width, height);
    c.Fill(Shape::RoundedRect(Box{1, 1, F(width) - 1, F(height) - 1}, F(radius)),
           ColorF{shade, shade, shade, 1});
    return c.ToPicture("rounded");
  });
}

PicturePtr RoundedOutline(int width, int height, int radius, int thickness) {
  static std::map<std::tuple<int, int, int, int>, PicturePtr> cache;
  return Cached(cache, std::tuple{width, height, radius, thickness}, [=] {
    art::Canvas c(width, height);
    // The path is inset by half the thickness so that the stroke centred on it stays within the
    // picture: at 3 it lies 1.5 in and the stroke covers 0 to 3.
    const float t = F(thickness);
    c.Fill(Shape::RoundedRect(Box{t / 2, t / 2, F(width) - t / 2, F(height) - t / 2}, F(radius))
               .Outline(t),
           ColorF{1, 1, 1, 1});
    return c.ToPicture("outline");
  });
}

PicturePtr Ring(int size, int thickness) {
  static std::map<std::pair<int, int>, PicturePtr> cache;
  return Cached(cache, std::pair{size, thickness}, [=] {
    art::Canvas c(size, size);
    const float r = F(size) / 2;
    // The ring is what remains between two discs, so the thickness must stay below r - 1 for the
    // inner one to have a positive radius.
    c.Fill(Shape::Circle({r, r}, r - 1).Subtract(Shape::Circle({r, r}, r - 1 - F(thickness))),
           ColorF{1, 1, 1, 1});
    // A tick is drawn inside the ring too, placed in fractions of r: at size 40 it runs from (12,
    // 20) through (18, 26) to (28, 14).
    c.Fill(Shape::Line({r * 0.6F, r * 1.0F}, {r * 0.9F, r * 1.3F}, F(thickness) * 0.9F)
               .Union(Shape::Line({r * 0.9F, r * 1.3F}, {r * 1.4F, r * 0.7F}, F(thickness) * 0.9F)),
           ColorF{1, 1, 1, 1});
    return c.ToPicture("swatch-mark");
  });
}

namespace {

constexpr int kFlagW = 96;
constexpr int kFlagH = 64;

void Rect(art::Canvas& c, float left, float top, float right, float bottom, std::uint32_t hex) {
  c.Fill(Shape::RoundedRect(Box{left, top, right, bottom}, 0), ColorF::Hex(hex));
}

void EuropeanUnion(art::Canvas& c) {
  Rect(c, 0, 0, kFlagW, kFlagH, 0x003399);
  const float cx = F(kFlagW) / 2;
  const float cy = F(kFlagH) / 2;
  for (int i = 0; i < 12; ++i) {
    // Steps of 30 degrees; sine for x and minus cosine for y start the circle at the top and go
    // clockwise, so i = 3 lands at (68, 32).
    const float a = F(i) * 2 * std::numbers::pi_v<float> / 12;
    c.Fill(Shape::Star({cx + 20 * std::sin(a), cy - 20 * std::cos(a)}, 4.2F, 1.7F, 5),
           ColorF::Hex(0xFFCC00));
  }
}

void UnitedStates(art::Canvas& c) {
  const float stripe = F(kFlagH) / 13;
  // Each stripe runs half a pixel into the next, which is then painted over it, so no seam shows
  // at the fractional boundaries of 64 / 13.
  for (int i = 0; i < 13; ++i)
    Rect(c, 0, F(i) * stripe, kFlagW, F(i + 1) * stripe + 0.5F, i % 2 == 0 ? 0xB22234 : 0xFFFFFF);
  const float cantonW = F(kFlagW) * 0.42F;
  const float cantonH = stripe * 7;
  Rect(c, 0, 0, cantonW, cantonH, 0x3C3B6E);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 5; ++col) {
      // Odd rows shift by half a column. Dividing by 5.5 rather than 5 makes room for that shift:
      // the first star of an even row and the last of an odd row are equally far from the canton's
      // sides.
      const float x = cantonW * (F(col) + 0.5F + (row % 2 == 0 ? 0.0F : 0.5F)) / 5.5F;
      const float y = cantonH * (F(row) + 0.6F) / 4.2F;
      c.Fill(Shape::Star({x, y}, 2.6F, 1.1F, 5), ColorF::Hex(0xFFFFFF));
    }
  }
}

void Singapore(art::Canvas& c) {
  Rect(c, 0, 0, kFlagW, F(kFlagH) / 2, 0xEF3340);
  Rect(c, 0, F(kFlagH) / 2, kFlagW, kFlagH, 0xFFFFFF);
  // The crescent and its five stars.
  c.Fill(Shape::Circle({24, 16}, 11).Subtract(Shape::Circle({28.5F, 16}, 10)),
         ColorF::Hex(0xFFFFFF));
  for (int i = 0; i < 5; ++i) {
    // Five stars 72 degrees apart, the first at the top, around a centre shifted right into the
    // opening of the crescent.
    const float a = F(i) * 2 * std::numbers::pi_v<float> / 5;
    c.Fill(Shape::Star({31 + 5.5F * std::sin(a), 16.5F - 5.5F * std::cos(a)}, 2.3F, 0.95F, 5),
           ColorF::Hex(0xFFFFFF));
  }
}

void Japan(art::Canvas& c) {
  Rect(c, 0, 0, kFlagW, kFlagH, 0xFFFFFF);
  c.Fill(Shape::Circle({F(kFlagW) / 2, F(kFlagH) / 2}, F(kFlagH) * 0.3F), ColorF::Hex(0xBC002D));
}

void Brazil(art::Canvas& c) {
  Rect(c, 0, 0, kFlagW, kFlagH, 0x009C3B);
  const float cx = F(kFlagW) / 2;
  const float cy = F(kFlagH) / 2;
  c.Fill(Shape::Polygon({{cx, 7}, {F(kFlagW) - 8, cy}, {cx, F(kFlagH) - 7}, {8, cy}}),
         ColorF::Hex(0xFFDF00));
  c.Fill(Shape::Circle({cx, cy}, 14), ColorF::Hex(0x002776));
  // The arc's centre lies 22 below the middle, so the band bends gently and peaks 4 above it. The
  // intersection trims its ends to the disc.
  c.Fill(Shape::Arc({cx - 4, cy + 22}, 26, -60, 120, 2.6F).Intersect(Shape::Circle({cx, cy}, 14)),
         ColorF::Hex(0xFFFFFF));
}

}  // namespace

PicturePtr RegionFlag(const std::string& token) {
  using Draw = void (*)(art::Canvas&);
  static const std::map<std::string, Draw> flags = {
      {"eu", EuropeanUnion}, {"us", UnitedStates}, {"usw", UnitedStates},
      {"asia", Singapore},   {"jp", Japan},        {"sa", Brazil},
  };
  // Tokens must match exactly, case included. Unknown ones leave before the picture cache is
  // reached, so they add no entry to it; "us" and "usw" share a drawing function but are cached
  // separately.
  const auto found = flags.find(token);
  if (found == flags.end())
    return nullptr;
  static std::map<std::string, PicturePtr> cache;
  return Cached(cache, token, [draw = found->second] {
    art::Canvas c(kFlagW, kFlagH);
    draw(c);
    // A hairline edge, so a white field still shows its shape on a light ground.
    c.Fill(Shape::RoundedRect(Box{0.5F, 0.5F, F(kFlagW) - 0.5F, F(kFlagH) - 0.5F}, 7).Outline(1),
           ColorF{0, 0, 0, 0.25F});
    // The clip comes last because the flag functions fill square-cornered fields; it rounds the
    // corners of everything drawn before it.
    c.Clip(Shape::RoundedRect(Box{0, 0, F(kFlagW), F(kFlagH)}, 8));
    return c.ToPicture("flag");
  });
}

PicturePtr TilePicture(int left, int right, art::ArtTheme theme) {
  static std::map<std::tuple<int, int, int>, PicturePtr> cache;
  // The order of the halves is part of the key, so (2, 5) and (5, 2) are two pictures.
  return Cached(cache, std::tuple{left, right, static_cast<int>(theme)}, [=] {
    return art::TileFace(art::TilePips{left, right}, theme, art::TileStyle::Classic);
  });
}

PicturePtr SeatPicture(int seat) {
  static std::map<int, PicturePtr> cache;
  return Cached(cache, seat, [seat] { return art::ComputerSeatPicture(seat); });
}

PicturePtr DefaultAvatar() {
  static std::map<int, PicturePtr> cache;
  return Cached(cache, 0, [] { return art::DefaultAvatar(); });
}

Picture AdArtwork(int width, int height, int variant) {
  art::Canvas c(width, height);
  static constexpr std::uint32_t kTops[] = {0x2F7D6D, 0x3B5BA9, 0x8A3E8F};
  static constexpr std::uint32_t kBottoms[] = {0x0F3D33, 0x1A2A5A, 0x41173F};
  // C++ remainders keep the sign of the dividend, so 3 is added before the second remainder to
  // keep the table index within 0 to 2: variant -1 becomes 2.
  const int v = ((variant % 3) + 3) % 3;
  c.Fill(Shape::RoundedRect(Box{0, 0, F(width), F(height)}, 0),
         art::Paint::Linear({0, 0}, ColorF::Hex(kTops[v]), {F(width), F(height)},
                            ColorF::Hex(kBottoms[v])));
  // A fan of tiles along the right edge.
  const float tileH = F(height) * (height > width ? 0.16F : 0.7F);
  const float tileW = tileH / 2;
  for (int i = 0; i < 5; ++i) {
    // Tiles are laid from right to left, 1.25 tile widths apart. At 600 x 100 a tile is 35 x 70,
    // so the first starts at x = 544 and the fifth at 369; odd ones sit slightly lower.
    const float x = F(width) - tileW * (F(i) * 1.25F + 1.6F);
    const float y = F(height) * (height > width ? 0.7F : 0.15F) + F(i % 2) * tileH * 0.08F;
    const Box box{x, y, x + tileW, y + tileH};
    c.Shadow(Shape::RoundedRect(box, tileW * 0.15F), 2, 3, 5, ColorF{0, 0, 0, 0.4F});
    c.Fill(Shape::RoundedRect(box, tileW * 0.15F), ColorF::Hex(0xF8F4EA));
    c.Fill(
        Shape::Line({x + tileW * 0.15F, y + tileH / 2}, {x + tileW * 0.85F, y + tileH / 2}, 1.5F),
        ColorF::Hex(0x9A9486));
    for (int half = 0; half < 2; ++half) {
      // Remainder 7 keeps the count within 0 to 6. The layout gives positions as fractions of a
      // half tile, which is square because tileW equals tileH / 2.
      const int pips = (i * 2 + half + v) % 7;
      const auto layout = art::PipLayout(pips);
      for (const auto& p : layout) {
        c.Fill(Shape::Circle({x + p[0] * tileW, y + F(half) * tileH / 2 + p[1] * tileH / 2},
                             tileW * 0.08F),
               ColorF::Hex(0x22252B));
      }
    }
  }
  // Sparkles.
  for (int i = 0; i < 6; ++i) {
    // The sparkles stay around the left half, away from the first tiles, at places fixed by i and
    // v. The max prevents a remainder by zero when the width is below 2.
    const float x = F((i * 131 + v * 47) % std::max(1, width / 2));
    const float y = F((i * 71 + v * 29) % std::max(1, height));
    c.Fill(Shape::Star({x + 12, y}, 7, 2.5F, 4), ColorF{1, 1, 1, 0.35F});
  }
  return c.ToPicture("house-ad");
}

}  // namespace quarzel::ui
