#include "platform/sdl/draw_list_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/engine/canvas.h"

namespace quarzel {
namespace {

constexpr int kWidth = static_cast<int>(Canvas::kReferenceWidth);
constexpr int kHeight = static_cast<int>(Canvas::kReferenceHeight);

// A software renderer over an off-screen surface the size of the canvas.
class Target {
 public:
  Target() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    drawer = std::make_unique<DrawListRenderer>(renderer, QUARZEL_FONT_DIR "/DejaVuSans.ttf",
                                                QUARZEL_FONT_DIR "/DejaVuSans-Bold.ttf");
  }
  ~Target() {
    drawer.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  void Draw(const DrawList& list) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    drawer->Draw(list, SDL_Rect{0, 0, kWidth, kHeight});
    SDL_RenderPresent(renderer);
  }
  Color Pixel(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels) +
                    static_cast<std::ptrdiff_t>(y) * surface->pitch +
                    static_cast<std::ptrdiff_t>(x) * 4;
    return Color{p[0], p[1], p[2], p[3]};
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<DrawListRenderer> drawer;
};

class DrawListRendererTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(TTF_Init(), 0);
  }
  static void TearDownTestSuite() {
    TTF_Quit();
    SDL_Quit();
  }
};

// A picture with no symmetry: each quadrant its own colour, half transparent at the bottom.
PicturePtr Quadrants(int w, int h) {
  auto p = std::make_shared<Picture>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool right = x >= w / 2;
      const bool bottom = y >= h / 2;
      p->SetPixel(x, y,
                  Color{static_cast<std::uint8_t>(right ? 250 : 20),
                        static_cast<std::uint8_t>(bottom ? 200 : 40),
                        static_cast<std::uint8_t>(right && bottom ? 30 : 160),
                        static_cast<std::uint8_t>(bottom ? 128 : 255)});
    }
  }
  return p;
}

// A picture item centred at canvas (cx, cy), w x h, turned `degrees` anticlockwise on the
// canvas (y up), optionally mirrored.
DrawItem Placed(PicturePtr picture, float cx, float cy, float w, float h, float degrees,
                bool mirrored = false, Color color = Color{}) {
  DrawItem item;
  item.picture = std::move(picture);
  item.color = color;
  const float a = degrees * std::numbers::pi_v<float> / 180;
  const Vec2 across{std::cos(a) * w / 2, std::sin(a) * w / 2};
  Vec2 up{-std::sin(a) * h / 2, std::cos(a) * h / 2};
  if (mirrored)
    up = Vec2{-up.x, -up.y};
  const Vec2 c{cx, cy};
  item.corners = {c - across - up, c + across - up, c + across + up, c - across + up};
  return item;
}

// The largest difference of any channel at any pixel between the two targets.
int LargestDifference(const Target& a, const Target& b) {
  int worst = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Color p = a.Pixel(x, y);
      const Color q = b.Pixel(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  }
  return worst;
}

// The middle of each quadrant of the picture, as (across, down) fractions of it.
constexpr std::pair<float, float> kQuadrantMiddles[] = {
    {0.25F, 0.25F}, {0.75F, 0.25F}, {0.25F, 0.75F}, {0.75F, 0.75F}};

// Where a point of the picture lands on the target: the item's corners are its
// bottom-left, bottom-right, top-right and top-left (canvas y up, target y down).
std::pair<int, int> Landing(const DrawItem& item, float across, float down) {
  const auto& q = item.corners;
  const Vec2 bottom = q[0] + (q[1] - q[0]) * across;
  const Vec2 top = q[3] + (q[2] - q[3]) * across;
  const Vec2 p = bottom + (top - bottom) * (1 - down);
  return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(kHeight - p.y))};
}

TEST_F(DrawListRendererTest, PlacedCopiesDrawWhatTheQuadSays) {
  const auto picture = Quadrants(40, 60);
  struct Case {
    float degrees;
    bool mirrored;
    Color color;
  };
  const Case cases[] = {
      {0, false, Color{}},   {90, false, Color{}},
      {180, false, Color{}}, {270, false, Color{}},
      {0, true, Color{}},    {90, true, Color{}},
      {270, true, Color{}},  {0, false, Color{255, 128, 0, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees, mirrored " << c.mirrored);
    // At the picture's own size, so nothing is resampled.
    const DrawItem item = Placed(picture, 300, 700, 40, 60, c.degrees, c.mirrored, c.color);
    const DrawList list{item};
    Target placed;
    Target copied;
    copied.drawer->placedCopies = false;
    placed.Draw(list);
    placed.Draw(list);  // the second frame draws from the copy in any case
    copied.Draw(list);
    for (const auto& [across, down] : kQuadrantMiddles) {
      SCOPED_TRACE(testing::Message() << "quadrant " << across << "," << down);
      const Color source =
          picture->GetPixel(static_cast<int>(across * 40), static_cast<int>(down * 60));
      // Over black: the tinted colour times the tinted coverage.
      const float alpha =
          static_cast<float>(source.a) / 255.0F * static_cast<float>(c.color.a) / 255.0F;
      const auto [x, y] = Landing(item, across, down);
      for (const Target* t : {&placed, &copied}) {
        const Color got = t->Pixel(x, y);
        EXPECT_NEAR(got.r, source.r * c.color.r / 255.0F * alpha, 2)
            << (t == &placed ? "placed" : "SDL");
        EXPECT_NEAR(got.g, source.g * c.color.g / 255.0F * alpha, 2)
            << (t == &placed ? "placed" : "SDL");
        EXPECT_NEAR(got.b, source.b * c.color.b / 255.0F * alpha, 2)
            << (t == &placed ? "placed" : "SDL");
      }
    }
    // Upright, the placed copy matches SDL's own copy pixel for pixel.
    if (c.degrees == 0) {
      EXPECT_LE(LargestDifference(placed, copied), 2);
    }
  }
}

TEST_F(DrawListRendererTest, ScaledPlacedCopiesStayCloseToSdlsScaling) {
  // Shrunk to a third: the copy is area-averaged where SDL samples, so only the edges
  // between the quadrants may differ much; the insides agree.
  const auto picture = Quadrants(120, 180);
  const DrawList list{Placed(picture, 360, 640, 40, 60, 90)};
  Target placed;
  Target sdl;
  sdl.drawer->placedCopies = false;
  placed.Draw(list);
  placed.Draw(list);
  sdl.Draw(list);
  for (const auto& [x, y] :
       {std::pair{350, 630}, std::pair{370, 630}, std::pair{350, 650}, std::pair{370, 650}}) {
    const Color p = placed.Pixel(x, y);
    const Color q = sdl.Pixel(x, y);
    EXPECT_NEAR(p.r, q.r, 3) << x << "," << y;
    EXPECT_NEAR(p.g, q.g, 3) << x << "," << y;
    EXPECT_NEAR(p.b, q.b, 3) << x << "," << y;
  }
}

TEST_F(DrawListRendererTest, ColourRectanglesTransparentAndOffTargetItems) {
  DrawItem panel = Placed(nullptr, 100, 100, 50, 20, 0, false, Color{200, 0, 0, 255});
  DrawItem clear = Placed(Quadrants(10, 10), 100, 100, 50, 20, 0, false, Color{255, 255, 255, 0});
  DrawItem away = Placed(Quadrants(10, 10), -200, 100, 50, 20, 0);
  Target t;
  t.Draw(DrawList{panel, clear, away});
  const Color inside = t.Pixel(100, kHeight - 100);
  EXPECT_EQ(inside.r, 200);
  EXPECT_EQ(inside.g, 0) << "a fully transparent item leaves the panel as it is";
  EXPECT_EQ(t.Pixel(130, kHeight - 100).r, 0) << "nothing outside the panel";
  // A half-transparent panel blends.
  panel.color.a = 128;
  t.Draw(DrawList{panel});
  EXPECT_NEAR(t.Pixel(100, kHeight - 100).r, 100, 2);
}

TEST_F(DrawListRendererTest, AnEditedPictureIsDrawnAnew) {
  auto picture = std::make_shared<Picture>(20, 20, Color{0, 255, 0, 255});
  const DrawList list{Placed(picture, 100, 100, 40, 40, 0)};
  Target t;
  t.Draw(list);
  t.Draw(list);
  EXPECT_EQ(t.Pixel(100, kHeight - 100).g, 255);
  *picture = Picture(20, 20, Color{0, 0, 255, 255});
  picture->version = 1;
  t.Draw(list);
  t.Draw(list);
  EXPECT_EQ(t.Pixel(100, kHeight - 100).g, 0);
  EXPECT_EQ(t.Pixel(100, kHeight - 100).b, 255);
}

TEST_F(DrawListRendererTest, MaskedPicturesAreCutAlikeOnEveryPath) {
  // A round avatar in each way it reaches the target: upright (a blit from the placed copy,
  // or SDL's copy of the cut), at the first and second frame, turned by a right angle and
  // by an odd one, and a plain colour in a round frame.
  struct Case {
    const char* what;
    bool placedCopies;
    float degrees;
    bool plain;
  };
  const Case cases[] = {
      {"placed copy", true, 0, false},     {"SDL copy", false, 0, false},
      {"a quarter turn", true, 90, false}, {"turned 30 degrees", true, 30, false},
      {"plain colour", true, 0, true},     {"plain colour, SDL copy", false, 0, true},
  };
  const auto picture = std::make_shared<Picture>(16, 16, Color{40, 200, 90, 255});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawItem item = Placed(c.plain ? nullptr : picture, 300, 700, 80, 80, c.degrees, false,
                           c.plain ? Color{200, 60, 20, 255} : Color{});
    item.maskCorner = 0.5F;
    const DrawList list{item};
    Target t;
    t.drawer->placedCopies = c.placedCopies;
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      t.Draw(list);
      const Color middle = t.Pixel(300, kHeight - 700);
      EXPECT_EQ(middle.g, c.plain ? 60 : 200);
      // Inside the circle everywhere at 36 px from the middle, outside it in the corners of
      // the square the picture fills, whichever way it is turned.
      for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4;
        const int x = 300 + static_cast<int>(std::lround(36 * std::cos(a)));
        const int y = kHeight - 700 + static_cast<int>(std::lround(36 * std::sin(a)));
        EXPECT_EQ(t.Pixel(x, y).g, middle.g) << "inside at " << x << "," << y;
      }
      const double turn = c.degrees * std::numbers::pi / 180;
      for (int k = 0; k < 4; ++k) {
        const double a = turn + std::numbers::pi / 4 + k * std::numbers::pi / 2;
        const int x = 300 + static_cast<int>(std::lround(53 * std::cos(a)));
        const int y = kHeight - 700 - static_cast<int>(std::lround(53 * std::sin(a)));
        EXPECT_EQ(t.Pixel(x, y).g, 0) << "cut away at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(picture->version, 0U) << "the picture itself is left as it was";
}

TEST_F(DrawListRendererTest, OnePictureInTwoShapesInOneFrameIsCutToEach) {
  // The menu's round avatar and, over it, the profile's rounded square of the same picture,
  // in a screenshot's single frame: each has its own cut, not the other's stretched.
  const auto picture = std::make_shared<Picture>(16, 16, Color{40, 200, 90, 255});
  DrawItem round = Placed(picture, 100, 1200, 64, 64, 0);
  round.maskCorner = 0.5F;
  DrawItem square = Placed(picture, 360, 640, 200, 200, 0);
  square.maskCorner = 0.08F;  // corners of 16 px
  for (const bool placedCopies : {true, false}) {
    SCOPED_TRACE(placedCopies ? "placed copies" : "SDL copies");
    Target t;
    t.drawer->placedCopies = placedCopies;
    t.Draw(DrawList{round, square});
    EXPECT_EQ(t.Pixel(360 + 90, 640 + 90).g, 200) << "inside the rounded corner";
    EXPECT_EQ(t.Pixel(360 + 99, 640 + 99).g, 0) << "the corner itself is cut";
    EXPECT_EQ(t.Pixel(100 + 28, kHeight - 1200 + 28).g, 0) << "the small one stays round";
  }
}

TEST_F(DrawListRendererTest, AMaskedPictureAnimatedInSizeIsDrawnEveryFrame) {
  // Growing every frame, as the enlarged picture opens: each frame still shows the picture
  // cut round (an older cut stands in for a new size in its first frame).
  const auto picture = std::make_shared<Picture>(16, 16, Color{40, 200, 90, 255});
  Target t;
  t.drawer->placedCopies = false;
  for (int side = 40; side <= 200; side += 20) {
    SCOPED_TRACE(side);
    DrawItem item =
        Placed(picture, 360, 640, static_cast<float>(side), static_cast<float>(side), 0);
    item.maskCorner = 0.5F;
    t.Draw(DrawList{item});
    EXPECT_EQ(t.Pixel(360, 640).g, 200);
    const int corner = side / 2 - 2;
    EXPECT_EQ(t.Pixel(360 - corner, 640 - corner).g, 0) << "the corner is cut";
  }
}

}  // namespace
}  // namespace quarzel
