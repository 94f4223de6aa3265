/*
 * Checks that per-frame table work reacts to the right changes and does nothing needless.
 * FaceScene builds a tiny table by hand, so that faces can be followed as tiles change parent and
 * the camera moves. HandLayout uses a real match and counts running tweens to see which tiles a
 * repeated layout sets moving. Both rely on exact comparisons: faces by picture pointer, positions
 * without tolerance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/presentation/board_face_levels.h"
#include "engine/presentation/table_presenter.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/image.h"
#include "tests/engine_match/match_fixture.h"

namespace quarzel::testing {
namespace {

// Every call makes a new picture, so two faces are equal only when they are the same object; the
// number just tints it.
PicturePtr Face(int n) {
  return std::make_shared<const Picture>(2, 2, Color{static_cast<std::uint8_t>(n), 0, 0, 255});
}

// Two tiles, a board and a hand under a camera far enough back for the smallest faces.
struct FaceScene {
  FaceScene() {
    GameObject& eye = engine.CreateObject("Camera");
    eye.transform.localPosition = {0, 0, -Camera::kBaseDistance};
    eye.AddComponent<Camera>();
    refs.camera = eye.GetComponentShared<Camera>();
    GameObject& board = engine.CreateObject("Board");
    GameObject& hand = engine.CreateObject("Hand");
    refs.dominoGlobalParent = board.Handle();
    boardObject = &board;
    handObject = &hand;
    auto faces = std::make_shared<BoardFaceLevels::Faces>();
    for (int level = 0; level < BoardFaceLevels::kLevels; ++level) {
      for (int t = 0; t < 2; ++t)
        faces->lists[static_cast<std::size_t>(level)].push_back(Face(level * 10 + t));
    }
    faces->generation = 1;
    for (int t = 0; t < 2; ++t) {
      GameObject& tile = engine.CreateObject("Tile", &hand);
      // Tiles start in the hand wearing their level 0 faces, the state the component is expected
      // to keep for hand tiles.
      engine.CreateObject("Face", &tile).AddComponent<Image>().picture = faces->lists[0][t];
      refs.tiles[static_cast<std::size_t>(t)] = tile.Handle();
      tiles.push_back(&tile);
    }
    shared = faces;
    GameObject& keeper = engine.CreateObject("Keeper");
    auto& levels = keeper.AddComponent<BoardFaceLevels>();
    // The refs are handed over last, once the camera, board and tiles have all been filled in.
    levels.refs = refs;
    levels.faces = shared;
  }
  const PicturePtr& Worn(int t) const {
    return tiles[static_cast<std::size_t>(t)]->Child(0)->GetComponent<Image>()->picture;
  }
  const PicturePtr& Listed(int level, int t) const {
    return shared->lists[static_cast<std::size_t>(level)][static_cast<std::size_t>(t)];
  }

  // Comes before harness because members are built in declaration order and the harness takes the
  // engine.
  Engine engine;
  Harness harness{engine};
  TableRefs refs;
  std::shared_ptr<BoardFaceLevels::Faces> shared;
  GameObject* boardObject = nullptr;
  GameObject* handObject = nullptr;
  std::vector<GameObject*> tiles;
};

TEST(BoardFaces, TilesSwappedBetweenBoardAndHandInOneFrameWearTheRightFaces) {
  FaceScene scene;
  // The expectations below use level 2 as the smallest face, so this mapping is confirmed first.
  ASSERT_EQ(BoardFaceLevels::LevelFor(0.5F), 2);
  scene.tiles[0]->SetParent(scene.boardObject);
  scene.harness.Step();
  EXPECT_EQ(scene.Worn(0), scene.Listed(2, 0)) << "on the far board: the smallest face";
  EXPECT_EQ(scene.Worn(1), scene.Listed(0, 1)) << "in the hand: the full face";
  // One leaves the board as the other joins it: the board holds as many tiles as before.
  scene.tiles[0]->SetParent(scene.handObject);
  scene.tiles[1]->SetParent(scene.boardObject);
  scene.harness.Step();
  EXPECT_EQ(scene.Worn(0), scene.Listed(0, 0));
  EXPECT_EQ(scene.Worn(1), scene.Listed(2, 1));
  // The camera comes close: the board tile wears the full face again.
  scene.refs.camera.lock()->Object().transform.localPosition = {0, 0, 0};
  scene.harness.Step();
  EXPECT_EQ(scene.Worn(1), scene.Listed(0, 1));
  EXPECT_FALSE(scene.engine.NeedsEveryFrame()) << "it follows frames, it asks for none";
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
struct HandLayout : MatchFixture {};

TEST_F(HandLayout, ALayoutAgainKeepsTilesBoundForTheirSlotsAndEndsExactlyOnThem) {
  Start("FourPlayersGame");
  harness.Run(3);  // dealt and laid out
  TablePresenter& presenter = *manager->Presenter();
  // Index 2 is Player3's seat, matching the hand taken below and the seat number passed to
  // LayOutHand.
  const auto& slots = presenter.Refs().seats[2].slots;
  // A copy, so a tile can be erased from it further down without touching the match's own hand.
  auto hand = State().Hand(rules::Player::Player3);
  ASSERT_GE(hand.size(), 3U);
  const auto slotOf = [&](std::size_t k) { return slots[k].lock()->transform.localPosition; };
  const auto at = [&](std::size_t k) {
    return presenter.TileObject(hand[k])->transform.localPosition;
  };
  for (std::size_t k = 0; k < hand.size(); ++k)
    ASSERT_EQ(at(k), slotOf(k)) << "tile " << k << " lies exactly in its slot";

  auto& tweens = engine.Tweens();
  // A baseline, as other things on the table may already be moving; only the change from this
  // count matters.
  const std::size_t running = tweens.Count();
  presenter.LayOutHand(hand, 2, {});
  EXPECT_EQ(tweens.Count(), running) << "nothing moves for tiles already in their slots";

  // The first tile leaves the hand: the others move one slot along, once each.
  hand.erase(hand.begin());
  presenter.LayOutHand(hand, 2, {});
  const std::size_t moving = tweens.Count();
  // Each remaining tile now belongs one slot earlier and gets one tween. From a hand of five, four
  // tiles are left and the count rises by four.
  EXPECT_EQ(moving, running + hand.size());
  // The same layout while the tiles are still travelling: restarting or doubling their moves could
  // raise the count or delay their arrival.
  presenter.LayOutHand(hand, 2, {});
  EXPECT_EQ(tweens.Count(), moving) << "a tile already on its way keeps its move";
  // One second is enough for the moves to end, after which each tile must sit exactly on its slot,
  // as it did before the change.
  harness.Run(1);
  for (std::size_t k = 0; k < hand.size(); ++k)
    EXPECT_EQ(at(k), slotOf(k)) << "tile " << k;
}

}  // namespace
}  // namespace quarzel::testing
