#include "engine/presentation/board_face_levels.h"

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"

namespace quarzel {

int BoardFaceLevels::LevelFor(float pixelsPerUnit) {
  // Faces are drawn at two pixels per unit; each level halves that, and a level is taken
  // once the board is shown at no more than its resolution.
  if (pixelsPerUnit <= 0.5F)
    return 2;
  if (pixelsPerUnit <= 1.0F / 1.3F)
    return 1;
  return 0;
}

void BoardFaceLevels::LateUpdate() {
  // Every frame that runs: the handles are read without taking references.
  const Faces* shared = faces.Get();
  const Camera* camera = refs.camera.Get();
  GameObject* board = refs.dominoGlobalParent.Get();
  if (shared == nullptr || camera == nullptr || board == nullptr || shared->lists[0].empty())
    return;
  const int boardLevel = LevelFor(camera->PixelsPerUnit(0));
  if (shared->generation == seenGeneration && boardLevel == seenLevel && board == seenBoard &&
      board->ChildrenVersion() == seenBoardChildren)
    return;
  if (shared->generation != seenGeneration) {
    seenGeneration = shared->generation;
    applied.fill(0);  // dressed anew at full size
  }
  seenLevel = boardLevel;
  seenBoard = board;
  seenBoardChildren = board->ChildrenVersion();
  for (std::size_t i = 0; i < refs.tiles.size() && i < applied.size(); ++i) {
    GameObject* tile = refs.tiles[i].Get();
    if (!tile)
      continue;
    const int want = tile->Parent() == board ? boardLevel : 0;
    const int had = applied[i];
    if (want == had)
      continue;
    const auto& from = shared->lists[static_cast<std::size_t>(had)];
    const auto& to = shared->lists[static_cast<std::size_t>(want)];
    for (std::size_t c = 0; c < tile->ChildCount(); ++c) {
      auto* image = tile->Child(c)->GetComponent<Image>();
      if (image == nullptr)
        continue;
      for (std::size_t j = 0; j < from.size() && j < to.size(); ++j) {
        if (image->picture == from[j]) {
          image->picture = to[j];
          break;
        }
      }
    }
    applied[i] = want;
  }
}

}  // namespace quarzel
