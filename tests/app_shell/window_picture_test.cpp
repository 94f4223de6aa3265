#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/assets_path.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/sdl/sdl_window.h"
#include "tests/app_shell/shell_app.h"

namespace quarzel::test {
namespace {

// The headless screenshot and the window must draw one table alike: rotated board tiles
// and the side seats' turned tile backs once came out squashed off screen only, so the
// screenshots misled. With no display the window opens on SDL's dummy driver; with one,
// on the display's own renderer.
class WindowPicture : public ShellApp {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      // No screen: a window in memory, drawn by SDL's own renderer (the off-screen
      // driver's GL would keep memory the leak checker reports).
      setenv("SDL_VIDEODRIVER", "dummy", 0);
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      SDL_Quit();
      GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    ASSERT_EQ(TTF_Init(), 0);
    IMG_Init(IMG_INIT_PNG);
    realMatch = std::make_unique<OfflineMatchLink>(services());
    ShellApp::SetUp();
    engine->Random().Seed(5);
    started = true;
  }
  void TearDown() override {
    if (!started)
      return;
    ShellApp::TearDown();
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
  }
  // A table with tiles on both axes of the board and every seat's hand.
  void PlayUntilBothAxes() {
    ToMainMenu();
    Press("Canvas/MainScreen/PlayOfflineButton");
    Press("Canvas/SelectGameTypeScreen/SelectNumberOfPlayersPanel/FourPlayersButton");
    Run(3.1);
    auto& manager = *realMatch->Manager();
    for (int i = 0; i < 2000; ++i) {
      const auto& board = manager.Match().State().board;
      const bool across = !board.rightDominoes.empty() || !board.leftDominoes.empty();
      const bool along = !board.upDominoes.empty() || !board.downDominoes.empty();
      // Taken when nothing moves, so both pictures are of one still table.
      if (across && along && engine->Tweens().Count() == 0) {
        return;
      }
      if (manager.TileButtonsShown()) {
        const auto& hand = manager.Match().State().Hand(rules::Player::Player1);
        for (std::size_t k = 0; k < hand.size(); ++k) {
          bool placed = false;
          for (rules::Arm arm : rules::kAllArms) {
            if (board.Fits(hand[k], arm)) {
              manager.OnDominoButtonClick(static_cast<int>(k) + 1);
              manager.ConnectDominoRequest(std::string(rules::ToName(arm)));
              placed = true;
              break;
            }
          }
          if (placed)
            break;
        }
      }
      Run(0.1);
    }
    FAIL() << "no board with tiles on both axes";
  }
  bool started = false;
};

TEST_F(WindowPicture, TheWindowAndTheHeadlessShotDrawOneTableAlike) {
  PlayUntilBothAxes();
  if (HasFatalFailure())
    return;
  DrawList list;
  engine->BuildDrawList(list);
  const std::string regular = AssetPath("fonts/DejaVuSans.ttf");
  const std::string bold = AssetPath("fonts/DejaVuSans-Bold.ttf");
  std::string error;
  // A window of the canvas's own size shows the canvas pixel for pixel.
  auto window = SdlWindow::Open("Quarzel", 720, 1280, regular, bold, error);
  ASSERT_TRUE(window) << error;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quarzel-window-picture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string shown = (dir / "window.png").string();
  const std::string headless = (dir / "headless.png").string();
  ASSERT_TRUE(window->PresentAndSavePng(list, shown, error)) << error;
  ASSERT_TRUE(SaveDrawListPng(list, headless, regular, bold, error)) << error;
  window.reset();

  SDL_Surface* a = IMG_Load(shown.c_str());
  SDL_Surface* b = IMG_Load(headless.c_str());
  ASSERT_TRUE(a && b);
  SDL_Surface* ca = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_Surface* cb = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGBA32, 0);
  ASSERT_TRUE(ca && cb);
  ASSERT_EQ(ca->w, cb->w);
  ASSERT_EQ(ca->h, cb->h);
  // A pixel matches when the other picture has a close colour within one pixel of it:
  // renderers may place an edge or a glyph half a pixel apart, a squashed tile is off by
  // tens of pixels.
  auto pixel = [](const SDL_Surface* s, int x, int y) {
    return static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch +
           static_cast<std::ptrdiff_t>(x) * 4;
  };
  auto close = [](const std::uint8_t* p, const std::uint8_t* q) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(p[c] - q[c]) > 40)
        return false;
    }
    return true;
  };
  SDL_Surface* diff = SDL_ConvertSurfaceFormat(cb, SDL_PIXELFORMAT_RGBA32, 0);
  auto unmatched = [&](const SDL_Surface* from, const SDL_Surface* in) {
    long count = 0;
    for (int y = 0; y < from->h; ++y) {
      for (int x = 0; x < from->w; ++x) {
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy) {
          for (int dx = -1; dx <= 1 && !found; ++dx) {
            const int qx = x + dx;
            const int qy = y + dy;
            found = qx >= 0 && qy >= 0 && qx < in->w && qy < in->h &&
                    close(pixel(from, x, y), pixel(in, qx, qy));
          }
        }
        if (!found) {
          ++count;
          auto* d = static_cast<std::uint8_t*>(diff->pixels) +
                    static_cast<std::ptrdiff_t>(y) * diff->pitch +
                    static_cast<std::ptrdiff_t>(x) * 4;
          d[0] = 255;
          d[1] = 0;
          d[2] = 0;
          d[3] = 255;
        }
      }
    }
    return count;
  };
  const long differing = std::max(unmatched(ca, cb), unmatched(cb, ca));
  const double share = static_cast<double>(differing) / (ca->w * ca->h);
  // The renderers filter scaled pictures a little differently (pip rims: about 0.3 % of
  // the pixels here). A squashed tile changes about half of its 8,450 pixels (0.9 % of the
  // canvas), so squashed board tiles and side hands go well past the bound.
  constexpr double kMostUnmatched = 0.01;
  EXPECT_LT(share, kMostUnmatched) << differing << " pixels differ; see " << dir;
  if (share >= kMostUnmatched)
    IMG_SavePNG(diff, (dir / "unmatched.png").string().c_str());
  SDL_FreeSurface(diff);
  SDL_FreeSurface(ca);
  SDL_FreeSurface(cb);
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
  if (share < kMostUnmatched)
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quarzel::test
