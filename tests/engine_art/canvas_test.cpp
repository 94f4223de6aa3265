// The drawing toolkit: a filled shape covers its true area, edges are blended.
#include "engine/presentation/art/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quarzel::art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Adds up alpha, so an edge pixel counts by the share of it that is covered. The sum equals the
// area when one opaque shape is drawn on an empty canvas.
double CoveredArea(const Canvas& canvas) {
  double area = 0;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x)
      area += canvas.At(x, y).a;
  }
  return area;
}

struct AreaCase {
  const char* name;
  Shape shape;
  double area;
};

TEST(CanvasTest, AFilledShapeCoversItsArea) {
  const Point c{100, 100};
  // The expected areas come from geometry. The rounded rectangle is 160 by 80 less what its four
  // corners lose, (4 - pi) * 15 * 15, about 193. Round ends add two half discs: radius 5 for the
  // arc gives 25 pi, radius 4 for the line gives 16 pi. The outline is centred on the edge, from
  // radius 47 to 53, so (2809 - 2209) * pi = 600 pi.
  const AreaCase cases[] = {
      {"circle", Shape::Circle(c, 60), kPi * 60 * 60},
      {"small circle", Shape::Circle(Point{20.3F, 30.7F}, 4.5F), kPi * 4.5 * 4.5},
      {"ellipse", Shape::Ellipse(c, 70, 30), kPi * 70 * 30},
      {"rounded rect", Shape::RoundedRect(Box{20, 40, 180, 120}, 15),
       160.0 * 80.0 - (4.0 - kPi) * 15 * 15},
      {"triangle", Shape::Polygon({Point{10, 10}, Point{190, 10}, Point{100, 190}}),
       0.5 * 180 * 180},
      {"quarter sector", Shape::Sector(c, 80, 0, 90), kPi * 80 * 80 / 4},
      {"three-quarter sector", Shape::Sector(c, 80, 45, 270), kPi * 80 * 80 * 3 / 4},
      {"ring", Shape::Arc(c, 70, 0, 360, 10), 2 * kPi * 70 * 10},
      {"half arc with round ends", Shape::Arc(c, 70, 90, 180, 10), kPi * 70 * 10 + kPi * 25},
      {"line", Shape::Line(Point{20, 50}, Point{180, 150}, 8),
       std::hypot(160.0, 100.0) * 8 + kPi * 16},
      {"ring by subtraction", Shape::Circle(c, 60).Subtract(Shape::Circle(c, 40)),
       kPi * (60 * 60 - 40 * 40)},
      {"outline", Shape::Circle(c, 50).Outline(6), 2 * kPi * 50 * 6},
      {"offset", Shape::Circle(c, 50).Offset(10), kPi * 60 * 60},
      {"union of apart circles",
       Shape::Circle(Point{50, 100}, 30).Union(Shape::Circle(Point{150, 100}, 30)),
       2 * kPi * 30 * 30},
      {"intersection", Shape::RoundedRect(Box{0, 0, 100, 200}, 0).Intersect(Shape::Circle(c, 50)),
       kPi * 50 * 50 / 2},
  };
  for (const auto& test : cases) {
    Canvas canvas(200, 200);
    canvas.Fill(test.shape, ColorF{1, 0, 0, 1});
    // One percent plus two pixels: the small circle, about 63.6, may be off by 2.6. The fixed part
    // keeps small shapes from failing on edge rounding.
    EXPECT_NEAR(CoveredArea(canvas), test.area, test.area * 0.01 + 2.0) << test.name;
  }
}

TEST(CanvasTest, TheStarIsFilledOnlyBetweenItsPoints) {
  const Shape star = Shape::Star(Point{100, 100}, 80, 30, 5);
  // Distances are signed: negative inside the shape, positive outside.
  EXPECT_LT(star.distance(100, 100), 0.0F);
  // The upper tip is at y = 100 - 80 = 20, so this point lies 5 pixels below it.
  EXPECT_LT(star.distance(100, 25), 0.0F) << "inside the upper tip";
  // Five tips are 72 degrees apart, so pi / 5 points midway between two of them. There the star
  // reaches out to 30 and the probe sits at 60, still within the outer radius of 80.
  EXPECT_GT(star.distance(100 + 60 * std::sin(kPi / 5), 100 - 60 * std::cos(kPi / 5)), 0.0F)
      << "the notch between two tips is outside";
}

TEST(CanvasTest, EdgesAreBlendedAndPaintsFollowPosition) {
  Canvas canvas(100, 20);
  // The left edge at 10.5 cuts pixel column 10 in half, which gives the alpha of 0.5 expected
  // below.
  canvas.Fill(Shape::RoundedRect(Box{10.5F, 0, 90, 20}, 0),
              Paint::Linear(Point{10, 0}, ColorF{0, 0, 0, 1}, Point{90, 0}, ColorF{1, 1, 1, 1}));
  EXPECT_NEAR(canvas.At(10, 10).a, 0.5F, 0.01F) << "half-covered pixel";
  EXPECT_EQ(canvas.At(5, 10).a, 0.0F);
  EXPECT_LT(canvas.At(20, 10).r, canvas.At(80, 10).r);
  // Source-over: a half-transparent layer over an opaque one keeps it opaque.
  canvas.Fill(Shape::RoundedRect(Box{0, 0, 100, 20}, 0), ColorF{1, 0, 0, 0.5F});
  EXPECT_NEAR(canvas.At(50, 10).a, 1.0F, 1e-4F);
  // x = 50 is midway along the gradient from 10 to 90, so red was about 0.5; half of the new red
  // plus half of the old gives 0.75.
  EXPECT_NEAR(canvas.At(50, 10).r, 0.5F + 0.5F * 0.5F, 0.02F);
}

TEST(CanvasTest, ClipKeepsOnlyWhatIsInsideTheMask) {
  Canvas canvas(64, 64);
  canvas.Fill(Shape::RoundedRect(Box{0, 0, 64, 64}, 0), ColorF{0, 0, 1, 1});
  canvas.Clip(Shape::Circle(Point{32, 32}, 20));
  // Radius 20 leaves 400 pi, about 1257 pixels, of the 4096 that were filled.
  EXPECT_NEAR(CoveredArea(canvas), kPi * 400, kPi * 400 * 0.01);
  EXPECT_EQ(canvas.At(0, 0).a, 0.0F);
  EXPECT_EQ(canvas.At(32, 32).a, 1.0F);
  const Picture picture = canvas.ToPicture("clipped");
  EXPECT_EQ(picture.name, "clipped");
  // The picture holds 8-bit channels, so a full 1.0 becomes 255.
  EXPECT_EQ(picture.GetPixel(32, 32), (Color{0, 0, 255, 255}));
  EXPECT_EQ(picture.GetPixel(0, 0).a, 0);
}

}  // namespace
}  // namespace quarzel::art
