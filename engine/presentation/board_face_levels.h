#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/presentation/table_refs.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

// Dresses the board's tiles in faces drawn near the size the camera shows them at: the
// full faces close up, faces shrunk by two or four (box-filtered) as the camera backs
// off, so pips stay crisp on a zoomed-out board. Tiles in the hands and the stock keep the
// full faces. Which face a tile wears is unchanged; only its picture's resolution is.
class BoardFaceLevels : public Behaviour {
 public:
  static constexpr int kLevels = 3;
  // The faces the table wears now, one list per level (0 the full size), in the order of
  // the tile set; `generation` changes whenever the tiles are dressed anew.
  struct Faces {
    std::array<std::vector<PicturePtr>, kLevels> lists;
    std::uint64_t generation = 0;
  };
  TableRefs refs;
  WeakRef<const Faces> faces;

  // The level for a board shown at `pixelsPerUnit` canvas pixels per world unit.
  static int LevelFor(float pixelsPerUnit);

 protected:
  void LateUpdate() override;
  // It follows the camera and the tiles' parents, which change only on frames that run.
  bool NeedsFrames() const override { return false; }

 private:
  std::array<int, 28> applied{};
  std::uint64_t seenGeneration = 0;
  // What the tiles were last dressed for: the board's level and its children. While both
  // stand, no tile can want another face.
  int seenLevel = -1;
  std::uint64_t seenBoardChildren = 0;
  const GameObject* seenBoard = nullptr;
};

}  // namespace quarzel
