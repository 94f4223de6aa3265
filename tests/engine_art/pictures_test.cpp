// Seat pictures, avatar, emoji, turn marker and UI pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "engine/presentation/art/art_catalog.h"
#include "engine/presentation/art/emoji.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/art/turn_marker.h"
#include "engine/presentation/art/ui_pieces.h"
#include "tests/engine_art/picture_probe.h"

namespace quarzel::art {
namespace {

using test::Chroma;
using test::MeanDifference;

// `inset`: how far the circle stays inside the picture's edge.
void ExpectRound(const Picture& p, int inset) {
  // One index serves both axes, so the picture must be square; the callers compare width and
  // height with the same constant first.
  const int last = p.Width() - 1;
  EXPECT_EQ(p.GetPixel(0, 0).a, 0) << p.name;
  EXPECT_EQ(p.GetPixel(last, 0).a, 0) << p.name;
  EXPECT_EQ(p.GetPixel(0, last).a, 0) << p.name;
  EXPECT_EQ(p.GetPixel(last, last).a, 0) << p.name;
  // The centre must be fully opaque while all four corners are fully transparent, which a filled
  // square or an empty ring would fail.
  EXPECT_EQ(p.GetPixel(p.Width() / 2, p.Height() / 2).a, 255) << p.name;
  // Looks at the top centre, `inset` rows down. A circle drawn too small leaves this pixel
  // transparent, so a larger inset makes the check more lenient.
  EXPECT_GT(p.GetPixel(p.Width() / 2, inset).a, 0) << p.name << ": the circle fills the picture";
  EXPECT_TRUE(test::HasSoftEdge(p)) << p.name;
}

// Averages chroma over the pixels that are at least half opaque, so a transparent surround does
// not pull the mean towards zero. A picture with no such pixel gives 0.
double MeanChroma(const Picture& p) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < p.Height(); ++y) {
    for (int x = 0; x < p.Width(); ++x) {
      if (p.GetPixel(x, y).a < 128)
        continue;
      sum += Chroma(p.GetPixel(x, y));
      ++count;
    }
  }
  return count == 0 ? 0 : sum / count;
}

// Builds the pictures for seats 2 to 4 and then the avatar, so indices 0 to 2 are robots and index
// 3 is the avatar. The later checks rely on that order.
TEST(SeatPicturesTest, ThreeDistinctRoundRobotsAndANeutralAvatar) {
  std::vector<Picture> pictures;
  for (int seat = 2; seat <= 4; ++seat)
    pictures.push_back(ComputerSeatPicture(seat));
  pictures.push_back(DefaultAvatar());
  for (const Picture& p : pictures) {
    EXPECT_EQ(p.Width(), kSeatPictureSize);
    EXPECT_EQ(p.Height(), kSeatPictureSize);
  }
  // Only the robots go through the round check. It demands transparent corners, which the fully
  // opaque avatar cannot have.
  for (int i = 0; i < 3; ++i)
    ExpectRound(pictures[static_cast<std::size_t>(i)], 3);
  // The avatar is uploaded in a format without transparency: every pixel is opaque, so it
  // comes back exactly as it went.
  for (int y = 0; y < kSeatPictureSize; y += 5) {
    // Samples every fifth pixel in both directions, starting at the corner. The assertion stops at
    // the first transparent one instead of reporting a whole region.
    for (int x = 0; x < kSeatPictureSize; x += 5)
      ASSERT_EQ(pictures[3].GetPixel(x, y).a, 255) << x << "," << y;
  }
  for (std::size_t a = 0; a < pictures.size(); ++a) {
    for (std::size_t b = a + 1; b < pictures.size(); ++b) {
      // The distance adds up all four channels and is averaged over the whole picture.
      // MeanDifference returns 1e9 for unequal sizes, which would also exceed this bound, so the
      // size checks above are what make this a comparison of content.
      EXPECT_GT(MeanDifference(pictures[a], pictures[b]), 60.0) << a << " vs " << b;
    }
  }
  // The robots are colourful; the stand-in silhouette is grey.
  for (int i = 0; i < 3; ++i)
    EXPECT_GT(MeanChroma(pictures[static_cast<std::size_t>(i)]), 60.0);
  EXPECT_LT(MeanChroma(pictures[3]), 35.0);
}

TEST(EmojiTest, TheSetHasTwelveDistinctRoundFaces) {
  const auto set = EmojiSet();
  // This has to stop the test on a mismatch, because the loop below indexes the set up to
  // kEmojiCount.
  ASSERT_EQ(set.size(), static_cast<std::size_t>(kEmojiCount));
  std::set<std::string> names;
  for (int i = 0; i < kEmojiCount; ++i) {
    // The position in the set doubles as the enum value, so the order of the pictures must match
    // the order of EmojiFace.
    const Picture& p = *set[static_cast<std::size_t>(i)];
    EXPECT_EQ(p.Width(), kEmojiSize);
    EXPECT_EQ(p.Height(), kEmojiSize);
    // The faces may keep a wider margin than the seat pictures: 9 pixels instead of 3.
    ExpectRound(p, 9);
    // Two faces sharing a name collapse into one entry here, which the size comparison after the
    // loop then reveals.
    names.insert(ToName(static_cast<EmojiFace>(i)));
    // A name that is not recognised yields an empty optional, which never equals a face, so this
    // covers both a failed and a wrong lookup.
    EXPECT_EQ(EmojiFaceFromName(ToName(static_cast<EmojiFace>(i))), static_cast<EmojiFace>(i));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kEmojiCount));
  // Expressions differ in the features, not only in noise: a clear share of
  // the face changes between any two.
  for (std::size_t a = 0; a < set.size(); ++a) {
    for (std::size_t b = a + 1; b < set.size(); ++b) {
      // The bound is far lower than for the seat pictures because the faces share their size and
      // round shape, and the unchanged pixels count in the mean too.
      EXPECT_GT(MeanDifference(*set[a], *set[b]), 5.0)
          << ToName(static_cast<EmojiFace>(a)) << " vs " << ToName(static_cast<EmojiFace>(b));
    }
  }
}

// Pins both ends of the index range: -1 and kEmojiCount are the nearest values outside it, and
// both give Smile. Lookup by name has no such fallback and reports an unknown name as nullopt, and
// a lower-case spelling counts as unknown.
TEST(EmojiTest, IndicesOutsideTheSetFallBackToTheFirstFace) {
  EXPECT_EQ(EmojiFaceFromIndex(3), EmojiFace::Love);
  EXPECT_EQ(EmojiFaceFromIndex(kEmojiCount - 1), EmojiFace::StarStruck);
  EXPECT_EQ(EmojiFaceFromIndex(-1), EmojiFace::Smile);
  EXPECT_EQ(EmojiFaceFromIndex(kEmojiCount), EmojiFace::Smile);
  EXPECT_EQ(EmojiFaceFromName("smile"), std::nullopt);
}

// Reads the pixel at a clock position: 0 degrees is straight up and angles grow clockwise. Rows
// count downwards, so the cosine is subtracted; 90 degrees gives (c + radius, c), the three
// o'clock point. The centre comes from the width alone, so the picture must be square.
Color PixelAtAngle(const Picture& p, float degrees, float radius) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0F;
  const float c = static_cast<float>(p.Width()) * 0.5F;
  return p.GetPixel(static_cast<int>(c + radius * std::sin(a)),
                    static_cast<int>(c - radius * std::cos(a)));
}

TEST(TurnMarkerTest, FivePiecesInGreysSoTheMarkerColourCanTintThem) {
  const auto pieces = TurnMarkerPieces();
  for (const auto& piece : pieces) {
    // Stops the test on an empty pointer, since the piece is dereferenced right after.
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->Width(), kTurnMarkerSize);
    EXPECT_EQ(piece->Height(), kTurnMarkerSize);
    int opaque = 0;
    for (int y = 0; y < piece->Height(); ++y) {
      for (int x = 0; x < piece->Width(); ++x) {
        const Color c = piece->GetPixel(x, y);
        // The colour of a fully transparent pixel is not seen, so it is left out of the grey
        // check. Every pixel with some alpha counts, even a faint edge.
        if (c.a == 0)
          continue;
        ++opaque;
        // A spread of 1 between the channels is allowed, which leaves room for rounding.
        ASSERT_LE(Chroma(c), 1) << piece->name << " at " << x << "," << y;
      }
    }
    EXPECT_GT(opaque, 50) << piece->name;
  }
  // The sweep ring is solid all the way round and empty in the middle.
  for (float angle = 0; angle < 360; angle += 15) {
    // Index 1 is the sweep ring, probed at 24 angles along its nominal radius. A gap at any of
    // them would show as alpha below 255.
    EXPECT_EQ(PixelAtAngle(*pieces[1], angle, kTurnMarkerRingRadius).a, 255) << angle;
  }
  EXPECT_EQ(pieces[1]->GetPixel(kTurnMarkerSize / 2, kTurnMarkerSize / 2).a, 0);
}

TEST(TurnMarkerTest, APartialSweepRunsClockwiseFromTwelve) {
  for (const float remaining : {0.0F, 0.1F, 0.25F, 0.5F, 0.75F, 0.9F, 1.0F}) {
    const Picture sweep = TurnMarkerSweep(remaining);
    for (float angle = 5; angle < 360; angle += 10) {
      const float end = remaining * 360.0F;
      // With 0.1 remaining the end is 36 degrees, so the probe at 35 is skipped. With 0.25 the
      // nearest probes, 85 and 95, are 5 degrees away and still count.
      if (std::fabs(angle - end) < 4.0F)
        continue;  // the cut itself is antialiased
      const bool shown = PixelAtAngle(sweep, angle, kTurnMarkerRingRadius).a > 128;
      EXPECT_EQ(shown, angle < end) << "remaining " << remaining << " angle " << angle;
    }
  }
}

TEST(UiPiecesTest, PiecesHaveTheAskedSizesAndFollowTheTheme) {
  // Naming std::pair in the first element fixes the element type of the list; the plain braces
  // after it are converted to that type.
  for (const auto& [w, h] : {std::pair{360, 110}, {200, 80}, {90, 90}}) {
    const Picture light = ButtonBackground(w, h, ArtTheme::Light);
    const Picture dark = ButtonBackground(w, h, ArtTheme::Dark);
    EXPECT_EQ(light.Width(), w);
    EXPECT_EQ(light.Height(), h);
    EXPECT_EQ(light.GetPixel(0, 0).a, 0);
    EXPECT_EQ(light.GetPixel(w / 2, h / 2).a, 255);
    EXPECT_LE(Chroma(light.GetPixel(w / 2, h / 2)), 2) << "grey, so the accent can tint it";
    // The light button must be more than 60 luma levels brighter at its centre, so the two themes
    // cannot end up nearly alike.
    EXPECT_GT(test::Luma(light.GetPixel(w / 2, h / 2)),
              test::Luma(dark.GetPixel(w / 2, h / 2)) + 60);
  }
  const Picture panel = PanelBackground(400, 300, ArtTheme::Dark);
  EXPECT_EQ(panel.Width(), 400);
  EXPECT_EQ(panel.Height(), 300);
  EXPECT_GT(MeanDifference(PanelBackground(400, 300, ArtTheme::Light), panel), 100.0);
  EXPECT_EQ(CoinIcon(64).Width(), 64);
  EXPECT_GT(MeanDifference(CameraModeIcon(true), CameraModeIcon(false)), 5.0);
  EXPECT_GT(MeanDifference(ToggleSwitch(true), ToggleSwitch(false)), 20.0);
}

TEST(UiPiecesTest, TheFeltTilesWithoutASeam) {
  for (const ArtTheme theme : {ArtTheme::Light, ArtTheme::Dark}) {
    const Picture felt = TableFelt(theme, 128);
    ASSERT_EQ(felt.Width(), 128);
    // Each sum runs over 128 pixel pairs: `inner` crosses the middle between columns 63 and 64,
    // the other two cross the wrap from the last column or row to the first.
    double inner = 0;
    double acrossX = 0;
    double acrossY = 0;
    for (int i = 0; i < 128; ++i) {
      EXPECT_EQ(felt.GetPixel(i, 0).a, 255);
      inner += test::ColorDistance(felt.GetPixel(63, i), felt.GetPixel(64, i));
      acrossX += test::ColorDistance(felt.GetPixel(127, i), felt.GetPixel(0, i));
      acrossY += test::ColorDistance(felt.GetPixel(i, 127), felt.GetPixel(i, 0));
    }
    // The step from the last column to the first is no bigger than any other step.
    EXPECT_LT(acrossX, inner * 2.0 + 128) << ToName(theme);
    // Both seams are measured against the same inner step, with twice its size plus 1 per pixel
    // pair allowed. An inner sum of 1280, or 10 per pair, lets a seam reach just under 2688, or 21
    // per pair.
    EXPECT_LT(acrossY, inner * 2.0 + 128) << ToName(theme);
  }
}

TEST(UiPiecesTest, TheFullScreenFeltHasTheSmallFeltsGrainNotAMagnifiedOne) {
  // Average colour step between neighbouring pixels: a felt magnified to the screen has
  // smaller steps (its grain spread over several pixels).
  auto step = [](const Picture& p) {
    // Only the top left 128 by 128 pixels are measured, so a small and a large felt are compared
    // over equal areas. Each row has 127 neighbouring pairs, hence the divisor.
    double sum = 0;
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 127; ++x)
        sum += test::ColorDistance(p.GetPixel(x, y), p.GetPixel(x + 1, y));
    }
    return sum / (128.0 * 127.0);
  };
  for (const ArtTheme theme : {ArtTheme::Light, ArtTheme::Dark}) {
    const Picture screen = TableFelt(theme, 720, 1280);
    ASSERT_EQ(screen.Width(), 720);
    ASSERT_EQ(screen.Height(), 1280);
    // The far corner must be painted as well, so the felt covers the whole requested size.
    EXPECT_EQ(screen.GetPixel(719, 1279).a, 255);
    const double small = step(TableFelt(theme, 256));
    // The tolerance is relative: a small felt with a mean step of 10 accepts a screen felt between
    // 6.5 and 13.5.
    EXPECT_NEAR(step(screen), small, small * 0.35) << ToName(theme);
  }
}

TEST(ArtCatalogTest, EveryPictureHasAUniqueNameAndContent) {
  const auto all = AllGeneratedPictures();
  std::set<std::string> names;
  for (const auto& named : all) {
    // insert() reports false in `second` when the name is already there, so a duplicate fails at
    // the entry that repeats it.
    EXPECT_TRUE(names.insert(named.fileName).second) << named.fileName;
    EXPECT_FALSE(named.picture.Empty()) << named.fileName;
    bool visible = false;
    // Pixels are four bytes each with alpha last, so starting at 3 and stepping by 4 visits only
    // alpha. The loop ends at the first one that is not zero.
    for (std::size_t i = 3; i < named.picture.Pixels().size() && !visible; i += 4) {
      visible = named.picture.Pixels()[i] != 0;
    }
    EXPECT_TRUE(visible) << named.fileName;
  }
  // A lower bound, so adding pictures does not break the test. The fixed terms come to 123, of
  // which 112 are the four lists of 28 tile faces, and the emoji are added to that.
  EXPECT_GE(all.size(), 4U * 28U + 2U + 4U + kEmojiCount + 5U);
}

}  // namespace
}  // namespace quarzel::art
