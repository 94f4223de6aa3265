/*
 * Plays a two-device match to a busy position and writes a PNG of what each engine would draw. No
 * frame runs between the two pictures, so they show the same point of play.
 */
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/draw_list.h"
#include "platform/sdl/sdl_window.h"
#include "tests/online_match/match_helpers.h"

namespace quarzel {
namespace {

using testing::Device;
using testing::MatchFlow;
using testing::OnlinePhase;

// Renders both devices' tables at the same moment of a match into $QUARZEL_SCREENS_DIR
// (docs/screens); skipped otherwise.
TEST_F(MatchFlow, Screens) {
  const char* dir = std::getenv("QUARZEL_SCREENS_DIR");
  if (dir == nullptr || *dir == '\0')
    GTEST_SKIP() << "set QUARZEL_SCREENS_DIR to render the online tables";
  ASSERT_EQ(TTF_Init(), 0);
  IMG_Init(IMG_INIT_PNG);
  Seat();
  int placed = 0;
  // Counts the four arms and leaves the centre domino out, so 2 up, 2 down, 1 right and 1 left
  // make 6.
  ASSERT_TRUE(PlayUntil([&] {
    placed = static_cast<int>(
        first->State().board.upDominoes.size() + first->State().board.downDominoes.size() +
        first->State().board.rightDominoes.size() + first->State().board.leftDominoes.size());
    return placed >= 6 && first->State().phase == OnlinePhase::Playing &&
           (first->Manager().TileButtonsShown() || second->Manager().TileButtonsShown());
  }));
  // The emoji travels as a room call, so a second of frames follows to carry it across before
  // drawing.
  second->Manager().NetworkEmoji(3);
  Step(1);
  const std::string fonts = QUARZEL_ASSETS_DIR;
  for (Device* d : {first.get(), second.get()}) {
    DrawList list;
    d->engine.BuildDrawList(list);
    std::string error;
    const std::string file =
        (std::filesystem::path(dir) / ("online-match-" + d->room.nickName + ".png")).string();
    // A failed save does not end the loop, so the other device's picture is still tried.
    EXPECT_TRUE(SaveDrawListPng(list, file, fonts + "/fonts/DejaVuSans.ttf",
                                fonts + "/fonts/DejaVuSans-Bold.ttf", error))
        << file << ": " << error;
  }
}

}  // namespace
}  // namespace quarzel
