#include "platform/sdl/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace quarzel {
namespace {

Color At(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return Color{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// A 3 x 2 picture whose every pixel is told apart by its red channel: 10 * (x + 1) + y.
Picture Numbered() {
  Picture p(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      p.SetPixel(x, y, Color{static_cast<std::uint8_t>(10 * (x + 1) + y), 0, 0, 255});
  }
  return p;
}

TEST(ScalePicture, TurnsAndMirrorsLikeTheCopyCalls) {
  // Each case: where the source's top-left and top-right pixels land.
  struct Case {
    int turns;
    bool flip;
    int width;  // of the result
    int topLeftX, topLeftY, topRightX, topRightY;
  };
  const Case cases[] = {
      {0, false, 3, 0, 0, 2, 0},  // as it is
      {1, false, 2, 1, 0, 1, 2},  // a quarter turn clockwise: the top row becomes the right column
      {2, false, 3, 2, 1, 0, 1},  // upside down
      {3, false, 2, 0, 2, 0, 0},  // a quarter turn back: the top row becomes the left column
      {0, true, 3, 0, 1, 2, 1},   // mirrored top to bottom
      {1, true, 2, 0, 0, 0, 2},   // mirrored, then turned clockwise
  };
  const Picture p = Numbered();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turns " << c.turns << " flip " << c.flip);
    const auto out = ScalePicture(p, PicturePlacement{3, 2, c.turns, c.flip, Color{}});
    ASSERT_EQ(out.size(), 3U * 2U * 4U);
    EXPECT_EQ(At(out, c.width, c.topLeftX, c.topLeftY).r, 10);
    EXPECT_EQ(At(out, c.width, c.topRightX, c.topRightY).r, 30);
  }
}

TEST(ScalePicture, ShrinkingAveragesWithoutBleedingFromTransparentPixels) {
  // Left half opaque blue, right half fully transparent red.
  Picture p(4, 2, Color{255, 0, 0, 0});
  for (int y = 0; y < 2; ++y) {
    p.SetPixel(0, y, Color{0, 0, 255, 255});
    p.SetPixel(1, y, Color{0, 0, 255, 255});
  }
  const auto out = ScalePicture(p, PicturePlacement{1, 1, 0, false, Color{}});
  const Color c = At(out, 1, 0, 0);
  EXPECT_EQ(c.r, 0) << "transparent pixels lend no colour";
  EXPECT_EQ(c.b, 255);
  EXPECT_NEAR(c.a, 128, 1) << "half the area is covered";

  const auto half = ScalePicture(p, PicturePlacement{2, 1, 0, false, Color{}});
  EXPECT_EQ(At(half, 2, 0, 0).a, 255);
  EXPECT_EQ(At(half, 2, 1, 0).a, 0);
}

TEST(ScalePicture, EnlargingInterpolatesAndKeepsTheEdges) {
  Picture p(2, 1);
  p.SetPixel(0, 0, Color{0, 0, 0, 255});
  p.SetPixel(1, 0, Color{200, 0, 0, 255});
  const auto out = ScalePicture(p, PicturePlacement{4, 1, 0, false, Color{}});
  EXPECT_EQ(At(out, 4, 0, 0).r, 0);
  EXPECT_EQ(At(out, 4, 3, 0).r, 200);
  EXPECT_NEAR(At(out, 4, 1, 0).r, 50, 1);
  EXPECT_NEAR(At(out, 4, 2, 0).r, 150, 1);
}

TEST(ScalePicture, MultipliesByTheTint) {
  const Picture p(2, 2, Color{200, 100, 50, 200});
  const auto out = ScalePicture(p, PicturePlacement{2, 2, 0, false, Color{128, 255, 0, 128}});
  const Color c = At(out, 2, 1, 1);
  EXPECT_NEAR(c.r, 100, 1);
  EXPECT_EQ(c.g, 100);
  EXPECT_EQ(c.b, 0);
  EXPECT_NEAR(c.a, 100, 1);
  EXPECT_FALSE(PictureOpaque(out));
  EXPECT_TRUE(PictureOpaque(
      ScalePicture(Picture(2, 2, Color{1, 2, 3, 255}), PicturePlacement{3, 3, 1, false, Color{}})));
}

TEST(ScalePicture, CutsToRoundedCornersWithSoftEdges) {
  // An opaque picture cut at its placement; each case a pixel and how covered it must be.
  struct Case {
    const char* what;
    int width, height, turns;
    bool flip;
    float radius;
    int x, y;
    int low, high;  // the alpha the pixel may have
  };
  const Case cases[] = {
      {"a circle's corner", 40, 40, 0, false, 20, 0, 0, 0, 0},
      {"just outside the circle", 40, 40, 0, false, 20, 5, 5, 0, 0},
      {"its middle", 40, 40, 0, false, 20, 20, 20, 255, 255},
      {"the top of the circle", 40, 40, 0, false, 20, 20, 0, 200, 255},
      {"the left of the circle", 40, 40, 0, false, 20, 0, 20, 200, 255},
      // On the diagonal the pixel centred 20.5 px from the centre goes, the one 19.1 px
      // from it stays whole; the one centred 20.26 px out is partly covered.
      {"just inside on the diagonal", 40, 40, 0, false, 20, 6, 6, 255, 255},
      {"a pixel on the edge", 40, 40, 0, false, 20, 0, 14, 1, 254},
      {"round ends: the flat top stays", 60, 20, 0, false, 10, 30, 0, 255, 255},
      {"round ends: the end's corner goes", 60, 20, 0, false, 10, 59, 0, 0, 0},
      {"a small radius keeps most of the corner", 40, 40, 0, false, 4, 2, 2, 200, 255},
      {"a small radius cuts the corner pixel", 40, 40, 0, false, 4, 0, 0, 0, 60},
      {"too large a radius is round ends", 60, 20, 0, false, 90, 30, 10, 255, 255},
      {"turned: the cut follows where pixels land", 60, 20, 1, false, 10, 10, 30, 255, 255},
      {"turned: the end's corner goes", 60, 20, 1, false, 10, 0, 59, 0, 0},
      {"mirrored: the same corners go", 40, 40, 0, true, 20, 39, 39, 0, 0},
      {"no radius, no cut", 40, 40, 0, false, 0, 0, 0, 255, 255},
  };
  const Picture p(10, 10, Color{90, 160, 220, 255});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out =
        ScalePicture(p, PicturePlacement{c.width, c.height, c.turns, c.flip, Color{}, c.radius});
    const int ow = c.turns % 2 == 0 ? c.width : c.height;
    const Color got = At(out, ow, c.x, c.y);
    EXPECT_GE(got.a, c.low);
    EXPECT_LE(got.a, c.high);
    // Cut or not, a pixel keeps its colour (only its cover shrinks), so a cut enlarged
    // with interpolation shows no dark fringe.
    EXPECT_EQ(got.r, 90);
    EXPECT_EQ(got.b, 220);
  }
}

}  // namespace
}  // namespace quarzel
