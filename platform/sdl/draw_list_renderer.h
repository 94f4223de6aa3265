#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/engine/draw_list.h"
#include "platform/sdl/font_cache.h"

namespace quarzel {

// Draws an engine draw list onto an SDL renderer (a window's, or a software one
// over an off-screen surface), scaling the 720 x 1280 canvas into `viewport`.
class DrawListRenderer {
 public:
  DrawListRenderer(SDL_Renderer* renderer, std::string regularFont, std::string boldFont);
  ~DrawListRenderer();
  DrawListRenderer(const DrawListRenderer&) = delete;
  DrawListRenderer& operator=(const DrawListRenderer&) = delete;

  void Draw(const DrawList& list, SDL_Rect viewport);

  // Whole rectangles go through the copy calls; off, everything is drawn as geometry
  // (kept for the renderer benchmark's comparison).
  bool copyQuads = true;

 private:
  struct PictureTexture {
    std::weak_ptr<const Picture> picture;
    std::uint64_t version = 0;
    SDL_Texture* texture = nullptr;
    std::uint64_t lastUsed = 0;
  };
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
  };
  using TextKey = std::tuple<std::string, int, bool, int>;

  SDL_Texture* TextureFor(const PicturePtr& picture);
  const TextTexture* TextFor(const DrawItem& item, int pixelSize, int wrapWidth);
  void DrawPicture(const DrawItem& item);
  void DrawText(const DrawItem& item);
  void Geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                int indexCount);
  // Draws a whole texture over a target quad with a copy call when the quad is a
  // rectangle (rotated or not); false, having drawn nothing, when it is not.
  bool Copy(SDL_Texture* texture, const std::array<SDL_FPoint, 4>& quad, SDL_Color color);
  SDL_FPoint ToTarget(Vec2 canvas) const;
  void Evict();

  SDL_Renderer* renderer;
  FontCache fonts;
  SDL_Texture* white = nullptr;
  std::map<const Picture*, PictureTexture> pictures;
  std::map<TextKey, TextTexture> texts;
  std::uint64_t frame = 0;
  SDL_Rect viewport{};
  float scale = 1;
};

}  // namespace quarzel
