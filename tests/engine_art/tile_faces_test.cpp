/*
 * Verifies drawn domino faces by reading them back: pips are recognised by colour and counted as
 * connected blobs in each half, then compared with the tile's numbers. Each look, a pairing of
 * theme and style, brings its own rule for what counts as a pip, and the same counting code serves
 * all of them. Other tests sample single pixels for body colour, corners and edges, or compare
 * whole pictures by mean difference. The last one covers the conversion between names or numbers
 * and the theme and style values.
 */
#include "engine/presentation/art/tile_faces.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "tests/engine_art/picture_probe.h"

namespace quarzel::art {
namespace {

using test::Chroma;
using test::CountBlobs;
using test::Luma;

// Joins a look to the pixel test that fits it, because no single threshold finds the pips in both
// themes and styles.
struct ListCase {
  ArtTheme theme;
  TileStyle style;
  // Which pixels belong to a pip in this look.
  std::function<bool(Color)> isPip;
};

// Classic pips stand out by brightness, dark on the light body and bright on the dark one, while
// coloured pips stand out by chroma in either theme. Light Classic must stay first, since several
// tests take entry 0 for faces drawn in that look.
std::vector<ListCase> AllLooks() {
  return {
      {ArtTheme::Light, TileStyle::Classic, [](Color c) { return Luma(c) < 100; }},
      {ArtTheme::Dark, TileStyle::Classic, [](Color c) { return Luma(c) > 170; }},
      {ArtTheme::Light, TileStyle::Coloured, [](Color c) { return Chroma(c) > 70; }},
      {ArtTheme::Dark, TileStyle::Coloured, [](Color c) { return Chroma(c) > 70; }},
  };
}

// Pips of the upper and lower half, counted as separate blobs away from the border and
// the divider.
std::pair<int, int> CountPips(const Picture& face, const std::function<bool(Color)>& isPip) {
  auto marked = [&](int x, int y) { return isPip(face.GetPixel(x, y)); };
  // For a face of 130 by 260 the half is 130: the upper scan covers rows 12 to 115 and the lower
  // one rows 144 to 247, both over columns 12 to 117. Blobs under 40 pixels are ignored, so specks
  // do not count as pips.
  const int half = kTileFaceHeight / 2;
  return {CountBlobs(12, 12, kTileFaceWidth - 12, half - 14, 40, marked),
          CountBlobs(12, half + 14, kTileFaceWidth - 12, kTileFaceHeight - 12, 40, marked)};
}

TEST(TileFacesTest, TheOrderHoldsEveryDoubleSixTileOnceWithTheBlankFirst) {
  const auto& order = DoubleSixOrder();
  std::set<std::pair<int, int>> seen;
  for (const TilePips& t : order) {
    EXPECT_GE(t.leftDots, 0);
    EXPECT_LE(t.rightDots, 6);
    // Storing the smaller number first makes 2-6 and 6-2 the same entry, so a tile listed in both
    // directions would leave the set short.
    seen.insert({std::min(t.leftDots, t.rightDots), std::max(t.leftDots, t.rightDots)});
  }
  // Seven doubles and 21 mixed pairs make 28.
  EXPECT_EQ(seen.size(), 28U);
  EXPECT_EQ(order[0], (TilePips{0, 0}));
}

TEST(TileFacesTest, FourListsOfTwentyEightFacesAtTwiceTileSize) {
  const TileFaceLists lists = MakeTileFaceLists();
  for (const auto* list :
       {&lists.lightModeDominoType1Textures, &lists.lightModeDominoType2Textures,
        &lists.darkModeDominoType1Textures, &lists.darkModeDominoType2Textures}) {
    ASSERT_EQ(list->size(), 28U);
    for (const auto& face : *list) {
      // The faces are held by pointer, so an empty one must end the test before its size is read.
      ASSERT_TRUE(face);
      EXPECT_EQ(face->Width(), 2 * 65);
      EXPECT_EQ(face->Height(), 2 * 130);
    }
  }
  // Compares addresses, not contents: For() must hand back the list inside the struct itself. The
  // second style maps to the lists numbered 2.
  EXPECT_EQ(&lists.For(ArtTheme::Dark, TileStyle::Coloured), &lists.darkModeDominoType2Textures);
  EXPECT_EQ(&lists.For(ArtTheme::Light, TileStyle::Classic), &lists.lightModeDominoType1Textures);
}

TEST(TileFacesTest, EveryFaceShowsItsPipsOnTheRightHalves) {
  for (const ListCase& look : AllLooks()) {
    const auto faces = TileFaceList(look.theme, look.style);
    const auto& order = DoubleSixOrder();
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const auto [upper, lower] = CountPips(*faces[i], look.isPip);
      // Face i belongs to entry i of the order, with leftDots drawn in the upper half and
      // rightDots in the lower.
      EXPECT_EQ(upper, order[i].leftDots) << ToName(look.theme) << ToName(look.style) << " #" << i;
      EXPECT_EQ(lower, order[i].rightDots) << ToName(look.theme) << ToName(look.style) << " #" << i;
    }
  }
}

TEST(TileFacesTest, FacesFollowTheOrderTheTableGives) {
  // The first two entries are the same tile turned round. They must give two different faces in
  // the given order, so the list may neither sort the numbers within a tile nor merge duplicates.
  const std::vector<TilePips> tiles = {{6, 2}, {2, 6}, {5, 5}};
  const auto faces = TileFaceList(ArtTheme::Light, TileStyle::Classic, tiles);
  ASSERT_EQ(faces.size(), 3U);
  // Copies the predicate, because the vector it comes from is a temporary that is gone after this
  // statement.
  const auto isPip = AllLooks()[0].isPip;
  EXPECT_EQ(CountPips(*faces[0], isPip), std::make_pair(6, 2));
  EXPECT_EQ(CountPips(*faces[1], isPip), std::make_pair(2, 6));
  EXPECT_EQ(CountPips(*faces[2], isPip), std::make_pair(5, 5));
}

TEST(TileFacesTest, DistinctTilesHaveDistinctFaces) {
  for (const ListCase& look : AllLooks()) {
    const auto faces = TileFaceList(look.theme, look.style);
    for (std::size_t a = 0; a < faces.size(); ++a) {
      for (std::size_t b = a + 1; b < faces.size(); ++b) {
        // The limit is low because the mean covers the whole face, and two tiles may differ by a
        // single small pip on an otherwise equal body.
        EXPECT_GT(test::MeanDifference(*faces[a], *faces[b]), 2.0) << a << " vs " << b;
      }
    }
  }
}

TEST(TileFacesTest, ThemesAndStylesLookDifferent) {
  const TilePips tile{3, 5};
  const Picture light = TileFace(tile, ArtTheme::Light, TileStyle::Classic);
  const Picture dark = TileFace(tile, ArtTheme::Dark, TileStyle::Classic);
  const Picture colouredLight = TileFace(tile, ArtTheme::Light, TileStyle::Coloured);
  // Ivory versus charcoal, sampled on the plain body.
  EXPECT_GT(Luma(light.GetPixel(65, 20)), 200);
  EXPECT_LT(Luma(dark.GetPixel(65, 20)), 90);
  // Classic pips are neutral, coloured ones are not; pip 1 of the upper three sits at
  // a quarter of the half.
  const Color classicPip = light.GetPixel(130 / 4 + 3, 130 / 4 + 3);
  // Both pictures show the same tile and are read at the same spot, (35, 35) after integer
  // division, so only the style can account for the difference in chroma.
  const Color colouredPip = colouredLight.GetPixel(130 / 4 + 3, 130 / 4 + 3);
  EXPECT_LT(Chroma(classicPip), 40);
  EXPECT_GT(Chroma(colouredPip), 80);
  // Style 2 gives different pip counts different colours.
  const Picture other = TileFace(TilePips{1, 6}, ArtTheme::Light, TileStyle::Coloured);
  // A single pip sits in the middle of the upper half, at (65, 65). Its colour is compared with
  // that of a pip from a group of three.
  EXPECT_GT(test::ColorDistance(other.GetPixel(65, 65), colouredPip), 100);
}

TEST(TileFacesTest, CornersAreRoundedAndEdgesAntialiased) {
  for (const ListCase& look : AllLooks()) {
    const Picture face = TileFace(TilePips{2, 4}, look.theme, look.style);
    EXPECT_EQ(face.GetPixel(0, 0).a, 0);
    EXPECT_EQ(face.GetPixel(kTileFaceWidth - 1, kTileFaceHeight - 1).a, 0);
    EXPECT_EQ(face.GetPixel(65, 60).a, 255);
    // Row 130 is halfway down, well clear of the rounded corners, so the leftmost column must
    // already hold part of the tile there.
    EXPECT_GT(face.GetPixel(0, 130).a, 0) << "the sides run to the edge of the picture";
    EXPECT_TRUE(test::HasSoftEdge(face));
  }
}

TEST(TileFacesTest, TheBlankFaceIsAPlainBodyAndTheBackIsNotAFace) {
  const auto faces = TileFaceList(ArtTheme::Light, TileStyle::Classic);
  // Relies on the blank tile being first in the default order.
  const Picture& blank = *faces[0];
  // No pip-like blob anywhere on the blank body.
  EXPECT_EQ(CountPips(blank, AllLooks()[0].isPip), std::make_pair(0, 0));
  for (const ArtTheme theme : {ArtTheme::Light, ArtTheme::Dark}) {
    const Picture back = TileBack(theme);
    EXPECT_EQ(back.Width(), kTileFaceWidth);
    EXPECT_EQ(back.Height(), kTileFaceHeight);
    EXPECT_EQ(back.GetPixel(0, 0).a, 0);
    EXPECT_EQ(back.GetPixel(65, 40).a, 255);
    // Front and back of one theme are compared at equal size, so the difference comes from the
    // drawing and not from a size mismatch.
    EXPECT_GT(test::MeanDifference(back, TileFace(TilePips{0, 0}, theme, TileStyle::Classic)),
              40.0);
  }
  EXPECT_GT(test::MeanDifference(TileBack(ArtTheme::Light), TileBack(ArtTheme::Dark)), 30.0);
}

TEST(TileFacesTest, PipCountsOutsideTheSetAreClamped) {
  // Goes past both ends of the range at once: -3 becomes 0 and 9 becomes 6, so the upper half is
  // blank and the lower shows six pips.
  const Picture face = TileFace(TilePips{-3, 9}, ArtTheme::Light, TileStyle::Classic);
  EXPECT_EQ(CountPips(face, AllLooks()[0].isPip), std::make_pair(0, 6));
}

TEST(ArtThemeTest, NamesRoundTrip) {
  for (const ArtTheme theme : {ArtTheme::Dark, ArtTheme::Light}) {
    EXPECT_EQ(ArtThemeFromName(ToName(theme)), theme);
  }
  for (const TileStyle style : {TileStyle::Classic, TileStyle::Coloured}) {
    EXPECT_EQ(TileStyleFromName(ToName(style)), style);
  }
  // Fixes the exact spelling as well, which the round trip alone would not: names are case
  // sensitive, and an unknown one gives nullopt rather than a default.
  EXPECT_EQ(ArtThemeFromName("Light"), ArtTheme::Light);
  EXPECT_EQ(ArtThemeFromName("light"), std::nullopt);
  EXPECT_EQ(ArtThemeFromName("Master"), std::nullopt);
  EXPECT_EQ(TileStyleFromNumber(1), TileStyle::Classic);
  EXPECT_EQ(TileStyleFromNumber(2), TileStyle::Coloured);
  EXPECT_EQ(TileStyleFromNumber(0), std::nullopt);
  // Style numbers start at 1, so 0 and 3 are the nearest values on either side that must be
  // refused.
  EXPECT_EQ(TileStyleFromNumber(3), std::nullopt);
}

}  // namespace
}  // namespace quarzel::art
