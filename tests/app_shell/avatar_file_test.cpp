/*
 * Checks the steps that turn a chosen picture into an avatar: scaling it to fit a longest side,
 * averaging pixels by their alpha, flattening it onto a solid colour, and loading a file or
 * explaining why it cannot be used. The first tests work on small pictures in memory with results
 * that can be worked out by hand; the last one writes real files to a temporary folder.
 */
#include "app/avatar_file.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstddef>
#include <fstream>

#include "tests/platform_storage/temp_folder.h"

namespace quarzel::test {
namespace {

// The shorter side keeps the ratio: 900 * 1024 / 1600 = 576, and 2047 * 1024 / 2049 is just over
// 1023. A picture that already fits is not enlarged, and 5000x1 would come to 0.2 pixels high, so
// it is held at 1.
TEST(AvatarFile, ScalesTheLongerSideDownKeepingTheShape) {
  struct Case {
    int w, h, maxSide, outW, outH;
  } const cases[] = {
      {1600, 900, 1024, 1024, 576}, {900, 1600, 1024, 576, 1024}, {1024, 1024, 1024, 1024, 1024},
      {300, 200, 1024, 300, 200},   {5000, 1, 1024, 1024, 1},     {2049, 2047, 1024, 1024, 1023},
  };
  for (const Case& c : cases) {
    const Picture out = ScaleToFit(Picture(c.w, c.h, Color{1, 2, 3, 255}), c.maxSide);
    EXPECT_EQ(out.Width(), c.outW) << c.w << "x" << c.h;
    EXPECT_EQ(out.Height(), c.outH) << c.w << "x" << c.h;
  }
}

TEST(AvatarFile, AveragesThePixelsUnderEachOutputPixelWeightedByAlpha) {
  Picture two(2, 1);
  two.SetPixel(0, 0, Color{0, 0, 0, 255});
  two.SetPixel(1, 0, Color{255, 255, 255, 255});
  // (0 + 255) / 2 = 127.5, which rounds up to 128.
  EXPECT_EQ(ScaleToFit(two, 1).GetPixel(0, 0), (Color{128, 128, 128, 255}));
  // A see-through neighbour adds no colour, only transparency.
  two.SetPixel(0, 0, Color{255, 0, 0, 255});
  two.SetPixel(1, 0, Color{0, 255, 0, 0});
  // Green has weight 0, so the colour stays pure red, while the alpha is the plain average (255 +
  // 0) / 2, rounded to 128.
  EXPECT_EQ(ScaleToFit(two, 1).GetPixel(0, 0), (Color{255, 0, 0, 128}));
}

TEST(AvatarFile, FlattensTransparencyOntoTheGround) {
  Picture p(3, 1);
  p.SetPixel(0, 0, Color{10, 20, 30, 255});
  p.SetPixel(1, 0, Color{0, 0, 0, 0});
  p.SetPixel(2, 0, Color{0, 0, 0, 128});
  const Picture flat = FlattenOnto(p, Color{255, 255, 255, 255});
  EXPECT_EQ(flat.GetPixel(0, 0), (Color{10, 20, 30, 255}));
  EXPECT_EQ(flat.GetPixel(1, 0), (Color{255, 255, 255, 255}));
  // Black at alpha 128 lets 127 of 255 parts of the white through, and the result is opaque.
  EXPECT_EQ(flat.GetPixel(2, 0), (Color{127, 127, 127, 255}));
}

TEST(AvatarFile, FilesThatAreNotPicturesGiveAnError) {
  TempFolder folder;
  const std::string text = (folder.Path() / "notes.jpg").string();
  // The unnamed stream closes at the end of the statement, so the text is on disk before the file
  // is loaded.
  std::ofstream(text) << "not a picture";
  const std::string empty = (folder.Path() / "empty.png").string();
  std::ofstream(empty).close();  // a file of zero bytes
  struct Case {
    std::string path;
    const char* error;
  } const cases[] = {
      {text, "That file is not a picture the game can read"},
      {empty, "That picture could not be opened"},
      {(folder.Path() / "missing.png").string(), "That picture could not be opened"},
      {folder.Path().string(), "That picture could not be opened"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadAvatarFile(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  const std::string png = (folder.Path() / "tall.png").string();
  // Both sides shrink by 1024 / 2100: the height becomes 1024 and the width 20 * 1024 / 2100 =
  // 9.75, rounded to 10.
  std::vector<unsigned char> rgba(std::size_t{20} * 2100 * 4, 200);
  ASSERT_NE(stbi_write_png(png.c_str(), 20, 2100, 4, rgba.data(), 20 * 4), 0);
  std::string error;
  const auto loaded = LoadAvatarFile(png, error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->Height(), 1024);
  EXPECT_EQ(loaded->Width(), 10);
}

}  // namespace
}  // namespace quarzel::test
