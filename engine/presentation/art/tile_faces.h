#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/presentation/art/art_theme.h"
#include "platform/engine/picture.h"

namespace quarzel::art {

// Tiles are 65 x 130 world units; faces are drawn at twice that for sharp scaling.
inline constexpr int kTileFaceWidth = 130;
inline constexpr int kTileFaceHeight = 260;
inline constexpr int kDoubleSixTileCount = 28;

// The pips of one tile as it stands upright: `leftDots` on the upper half, `rightDots`
// on the lower half.
struct TilePips {
  int leftDots = 0;
  int rightDots = 0;
  friend bool operator==(const TilePips&, const TilePips&) = default;
};

// The double-six set in the order the face lists use when the table gives none:
// 0|0, 0|1 .. 0|6, 1|1 .. 6|6. The blank 0|0 comes first because element 0 of a face
// list is also every tile's base image, and the blank face is the plain tile body.
const std::array<TilePips, kDoubleSixTileCount>& DoubleSixOrder();

// One face: rounded tile body, engraved divider with a centre pin, pips 0..6 per half
// (values outside are clamped).
Picture TileFace(TilePips pips, ArtTheme theme, TileStyle style);

// Element i is the face of tiles[i]; element 0 also serves as the base image.
std::vector<PicturePtr> TileFaceList(ArtTheme theme, TileStyle style,
                                     std::span<const TilePips> tiles = DoubleSixOrder());

// `picture` shrunk by a whole `factor`, each pixel the average of the factor x factor block
// it covers (alpha-weighted): a face drawn this way stays crisp far below its full size,
// where a renderer's sampling of the big one would skip pips' rims.
Picture Shrunk(const Picture& picture, int factor);

// The four lists a match table dresses its tiles from.
struct TileFaceLists {
  std::vector<PicturePtr> lightModeDominoType1Textures;
  std::vector<PicturePtr> lightModeDominoType2Textures;
  std::vector<PicturePtr> darkModeDominoType1Textures;
  std::vector<PicturePtr> darkModeDominoType2Textures;

  // The list for a theme and style; the same order as the tile set.
  const std::vector<PicturePtr>& For(ArtTheme theme, TileStyle style) const;
};

TileFaceLists MakeTileFaceLists(std::span<const TilePips> tiles = DoubleSixOrder());

// The back of a face-down tile, same size as a face.
Picture TileBack(ArtTheme theme);

// Where pips sit on a half of side `kTileFaceWidth`, as fractions of the half
// (0..1, y down), for a pip count 0..6.
std::vector<std::array<float, 2>> PipLayout(int pips);

}  // namespace quarzel::art
