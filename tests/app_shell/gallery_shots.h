#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/assets_path.h"
#include "app/game_play_background_handler.h"
#include "app/preference_manager.h"
#include "engine/game_manager.h"
#include "platform/engine/canvas.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/sdl/sdl_window.h"

namespace quarzel::test {

// What the screen galleries need to photograph the app for docs/screens: SDL's fonts and
// picture writing for as long as the object lives, the table's felt under the match
// screens, and one frame saved as a PNG.
class GalleryShots {
 public:
  // $QUARZEL_SCREENS_DIR (the docs/screens script sets it); empty in ordinary test runs,
  // where the galleries skip.
  static std::filesystem::path Dir() {
    const char* dir = std::getenv("QUARZEL_SCREENS_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
  }

  GalleryShots() {
    ok = SDL_Init(SDL_INIT_EVENTS) == 0 && TTF_Init() == 0;
    IMG_Init(IMG_INIT_PNG);
  }
  ~GalleryShots() {
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
  }
  GalleryShots(const GalleryShots&) = delete;
  GalleryShots& operator=(const GalleryShots&) = delete;
  bool Ready() const { return ok; }

  // What lies under the match screens: the table's felt (the table itself is the match's).
  static void Felt(Engine& engine) {
    GameObject& table = engine.CreateObject("TableBackground");
    // Kept over the first scene's reload when a match is left, as the table is.
    engine.DontDestroyOnLoad(table);
    table.AddComponent<Canvas>().sortOrder = -10;
    GameObject& felt = engine.CreateObject("Felt", &table);
    felt.transform.localPosition = {360, 640, 0};
    felt.transform.size = {720, 1280};
    felt.AddComponent<Image>().raycastTarget = false;
    felt.AddComponent<GamePlayBackgroundHandler>();
  }

  // $QUARZEL_SCREENS_WIDTH: shots drawn as a window that many pixels wide draws the
  // canvas (720, the canvas's own size, unless set).
  static int Width() {
    const char* w = std::getenv("QUARZEL_SCREENS_WIDTH");
    const int width = w != nullptr ? std::atoi(w) : 0;
    return width > 0 ? width : 720;
  }

  static bool Save(Engine& engine, const std::filesystem::path& file, std::string& error) {
    DrawList list;
    engine.BuildDrawList(list);
    return SaveDrawListPng(list, file.string(), AssetPath("fonts/DejaVuSans.ttf"),
                           AssetPath("fonts/DejaVuSans-Bold.ttf"), error, Width());
  }

 private:
  bool ok = false;
};

// A gallery over an app fixture (ShellApp or one derived from it): skipped unless
// $QUARZEL_SCREENS_DIR is set; Shot writes "<theme>-<name>.png" there.
template <class App>
class ScreenGalleryOf : public App {
 protected:
  void SetUp() override {
    out = GalleryShots::Dir();
    if (out.empty())
      GTEST_SKIP() << "set QUARZEL_SCREENS_DIR to render the gallery";
    std::filesystem::create_directories(out);
    sdl = std::make_unique<GalleryShots>();
    ASSERT_TRUE(sdl->Ready()) << SDL_GetError();
    App::SetUp();
  }
  void TearDown() override {
    if (out.empty())
      return;
    App::TearDown();
    sdl.reset();
  }
  // `settle`: game time first, for animations to end (a caret shows for its first 0.53 s).
  void Shot(const std::string& name, double settle = 0.8) {
    this->Run(settle);
    std::string error;
    const auto file = out / (theme + "-" + name + ".png");
    ASSERT_TRUE(GalleryShots::Save(*this->engine, file, error)) << file << ": " << error;
  }
  void Theme(const std::string& mode) {
    theme = mode == "Dark" ? "dark" : "light";
    PreferenceManager::Mode(mode);
    GameManager::Instance()->ModeChange.Raise();
  }
  void Felt() { GalleryShots::Felt(*this->engine); }

  std::unique_ptr<GalleryShots> sdl;
  std::filesystem::path out;
  std::string theme = "light";
};

}  // namespace quarzel::test
