// Replays a recorded busy table frame through the renderer: copy calls against geometry.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/game_manager.h"
#include "engine/rules/enums.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "engine/turn_flow/offline_table.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/sdl/draw_list_renderer.h"
#include "tools/quarzel_sim/person_player.h"
#include "tools/quarzel_sim/sim_host.h"

namespace {

using namespace quarzel;

// Counts the tiles lying on the arms only, which is the number that `RecordBusyFrame` waits for.
int BoardTiles(const rules::MatchState& s) {
  int n = 0;
  for (rules::Arm arm : rules::kAllArms)
    n += static_cast<int>(s.board.ArmDominoes(arm).size());
  return n;
}

// Plays seed 7 until `tiles` tiles lie on the arms and the last one is still moving.
DrawList RecordBusyFrame(int tiles, int& items) {
  sim::SimHost host(50, false, 10);
  Engine engine;
  // The engine and the simulated person both get a fixed seed, so each run plays the same match
  // and timings from different runs compare the same frame.
  engine.Random().Seed(7);
  OfflineDominoesGamePlayManager& manager = BuildOfflineTable(engine, host);
  Harness harness(engine);
  harness.Step();
  GameManager::Instance()->GameType = "OfflinePlayerVsAI";
  GameManager::Instance()->NumberOfPlayers = "FourPlayersGame";
  sim::PersonPlayer person(sim::PersonStyle::FirstFit);
  person.Seed(7);
  manager.StartGame();
  // At 60 frames a second this allows ten minutes of play. If the tile count is never reached, the
  // loop just ends and the frame at that point is recorded.
  for (int frame = 0; frame < 60 * 600; ++frame) {
    const auto& state = manager.Match().State();
    // Presses only while the tile buttons are shown on Player1's turn, and `Choose` may return no
    // move; the loop then simply steps on.
    if (manager.TileButtonsShown() && state.turn == rules::Player::Player1) {
      if (auto move = person.Choose(state))
        sim::PersonPlayer::Press(manager, *move);
    }
    // Comparing the count on both sides of one step catches the frame in which the wanted tile
    // arrives, for example from 13 to 14.
    const int before = BoardTiles(manager.Match().State());
    harness.Step();
    if (before < tiles && BoardTiles(manager.Match().State()) >= tiles) {
      harness.Step(6);  // a tenth of a second into the move
      break;
    }
  }
  DrawList list;
  engine.BuildDrawList(list);
  items = static_cast<int>(list.size());
  return list;
}

// Draws the same list `frames` times into a memory surface and returns the average time.
// `copyQuads` selects the drawing path being measured.
double MillisecondsPerFrame(const DrawList& list, bool copyQuads, int frames) {
  const int w = static_cast<int>(Canvas::kReferenceWidth);
  const int h = static_cast<int>(Canvas::kReferenceHeight);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // The software renderer draws straight into the surface, so no window is needed, and the surface
  // has to outlive the renderer.
  SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "quarzel-draw-bench: no software renderer: %s\n", SDL_GetError());
    std::exit(1);
  }
  // Declared outside the block, because the drawer must be destroyed before the renderer it draws
  // with, and the result is still needed afterwards.
  double ms = 0;
  {
    DrawListRenderer drawer(renderer, QUARZEL_FONT_DIR "/DejaVuSans.ttf",
                            QUARZEL_FONT_DIR "/DejaVuSans-Bold.ttf");
    drawer.copyQuads = copyQuads;
    // The first frame makes the textures; a running game has them already.
    drawer.Draw(list, SDL_Rect{0, 0, w, h});
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      drawer.Draw(list, SDL_Rect{0, 0, w, h});
      SDL_RenderPresent(renderer);
    }
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
             .count() /
         frames;
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return ms;
}

// Each item drawn alone, for finding the costly ones: milliseconds per draw.
void PrintItemCosts(const DrawList& list, int frames) {
  const int w = static_cast<int>(Canvas::kReferenceWidth);
  const int h = static_cast<int>(Canvas::kReferenceHeight);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  // Prints nothing when there is no renderer, unlike the frame timing, which ends the program.
  if (renderer == nullptr)
    return;
  {
    DrawListRenderer drawer(renderer, QUARZEL_FONT_DIR "/DejaVuSans.ttf",
                            QUARZEL_FONT_DIR "/DejaVuSans-Bold.ttf");
    // Draws the whole list once so that making textures is not charged to the first timing of each
    // item.
    drawer.Draw(list, SDL_Rect{0, 0, w, h});
    for (std::size_t k = 0; k < list.size(); ++k) {
      const DrawList one{list[k]};
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; ++i) {
        drawer.Draw(one, SDL_Rect{0, 0, w, h});
        // SDL may queue drawing commands. Flushing after each draw makes the pixel work happen
        // inside the timed loop, not later in another item's time.
        SDL_RenderFlush(renderer);
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count() /
          frames;
      const DrawItem& item = list[k];
      const int pw = item.picture ? item.picture->Width() : 0;
      const int ph = item.picture ? item.picture->Height() : 0;
      // Width is the distance from corner 0 to corner 1 and height from corner 0 to corner 3, so
      // both stay right for a turned item. If corner 1 lies 100 straight below corner 0, the row
      // shows a width of 100 and a turn of 90 degrees.
      std::printf(
          "  %3zu %7.3f ms  %s %dx%d -> %.0fx%.0f a=%d rgb=%d,%d,%d%s turned %.0f %s\n", k, ms,
          item.kind == DrawItem::Kind::Text ? "text" : "picture", pw, ph,
          std::hypot(item.corners[1].x - item.corners[0].x, item.corners[1].y - item.corners[0].y),
          std::hypot(item.corners[3].x - item.corners[0].x, item.corners[3].y - item.corners[0].y),
          item.color.a, item.color.r, item.color.g, item.color.b,
          item.filled && item.fillAmount < 1 ? " part" : "",
          std::atan2(item.corners[1].y - item.corners[0].y, item.corners[1].x - item.corners[0].x) *
              180 / 3.14159265,
          item.path.c_str());
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
  // The frame count follows the optional `--items`, so its index moves from 1 to 2 when that is
  // given. It defaults to 200, and text that is not a number becomes 0 and is raised to 1, which
  // keeps the averages from dividing by zero.
  const bool perItem = argc > 1 && std::string(argv[1]) == "--items";
  const int frames =
      argc > 1 + (perItem ? 1 : 0) ? std::max(1, std::atoi(argv[1 + (perItem ? 1 : 0)])) : 200;
  // Starts SDL with no subsystems, which is enough for software rendering in memory, plus the font
  // library for text items.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "quarzel-draw-bench: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  int items = 0;
  // Recorded once and used for both measurements, so any difference comes from the drawing path
  // and not from the content.
  const DrawList list = RecordBusyFrame(14, items);
  if (perItem) {
    std::printf("quarzel-draw-bench: each of %d items drawn alone, %d times\n", items, frames);
    PrintItemCosts(list, frames);
    TTF_Quit();
    SDL_Quit();
    return 0;
  }
  const double copy = MillisecondsPerFrame(list, true, frames);
  const double geometry = MillisecondsPerFrame(list, false, frames);
  std::printf(
      "quarzel-draw-bench: busy table frame of %d items, software renderer, 720 x 1280, %d "
      "frames\n  copy calls: %.2f ms per frame\n  geometry only: %.2f ms per frame\n",
      items, frames, copy, geometry);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
