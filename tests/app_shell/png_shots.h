#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/assets_path.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_window.h"

namespace quarzel::test {

// Screenshots of the engine's picture into $QUARZEL_SCREENS_DIR, with the SDL parts the
// PNG writer needs; nothing is set up when the folder is not named.
class PngShots {
 public:
  // False (and nothing started) when no folder is named.
  bool Begin() {
    const char* dir = std::getenv("QUARZEL_SCREENS_DIR");
    if (dir == nullptr || *dir == '\0')
      return false;
    out = dir;
    std::filesystem::create_directories(out);
    EXPECT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    EXPECT_EQ(TTF_Init(), 0);
    IMG_Init(IMG_INIT_PNG);
    return true;
  }
  bool Started() const { return !out.empty(); }
  void End() {
    if (!Started())
      return;
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
  }
  void Save(const Engine& engine, const std::string& name) const {
    DrawList list;
    engine.BuildDrawList(list);
    std::string error;
    const std::string file = (out / (name + ".png")).string();
    ASSERT_TRUE(SaveDrawListPng(list, file, AssetPath("fonts/DejaVuSans.ttf"),
                                AssetPath("fonts/DejaVuSans-Bold.ttf"), error))
        << file << ": " << error;
  }
  const std::filesystem::path& Folder() const { return out; }

 private:
  std::filesystem::path out;
};

}  // namespace quarzel::test
