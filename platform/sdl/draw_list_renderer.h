#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/draw_list.h"
#include "platform/sdl/font_cache.h"
#include "platform/sdl/picture_scaler.h"

namespace quarzel {

// Draws an engine draw list onto an SDL renderer (a window's, or a software one
// over an off-screen surface), scaling the 720 x 1280 canvas into `viewport`.
class DrawListRenderer {
 public:
  // `targetFormat` is the pixel format of what the renderer draws on; the software
  // renderer blends fastest from textures of the same layout.
  DrawListRenderer(SDL_Renderer* renderer, std::string regularFont, std::string boldFont,
                   Uint32 targetFormat = SDL_PIXELFORMAT_RGBA32);
  ~DrawListRenderer();
  DrawListRenderer(const DrawListRenderer&) = delete;
  DrawListRenderer& operator=(const DrawListRenderer&) = delete;

  void Draw(const DrawList& list, SDL_Rect viewport);

  // Whole rectangles go through the copy calls; off, everything is drawn as geometry
  // (kept for the renderer benchmark's comparison).
  bool copyQuads = true;
  // With the software renderer, pictures drawn upright or at right angles are drawn from
  // copies made at their size on the target, so each draw is a plain blit instead of a
  // scaled or turned one (made on a picture's second frame at one size, so a size that
  // changes every frame makes none).
  bool placedCopies = true;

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
  struct PlacedKey {
    const Picture* picture;
    std::uint64_t version;
    PicturePlacement placement;
    friend bool operator<(const PlacedKey& a, const PlacedKey& b) {
      const auto& p = a.placement;
      const auto& q = b.placement;
      const auto pc = std::tie(p.tint.r, p.tint.g, p.tint.b, p.tint.a);
      const auto qc = std::tie(q.tint.r, q.tint.g, q.tint.b, q.tint.a);
      return std::tie(a.picture, a.version, p.width, p.height, p.quarterTurns, p.flipVertical, pc,
                      p.cornerRadius) < std::tie(b.picture, b.version, q.width, q.height,
                                                 q.quarterTurns, q.flipVertical, qc,
                                                 q.cornerRadius);
    }
  };
  struct PlacedTexture {
    std::weak_ptr<const Picture> picture;
    SDL_Texture* texture = nullptr;  // null until the placement is seen a second frame
    std::uint64_t firstSeen = 0;
    std::uint64_t lastUsed = 0;
  };

  using Copies = std::map<PlacedKey, PlacedTexture>;
  // The copy at `key`, dropped first (end()) when another picture now lives at its address.
  static Copies::iterator FindCopy(Copies& copies, const PlacedKey& key, const PicturePtr& picture);
  SDL_Texture* TextureFor(const PicturePtr& picture);
  // The picture cut to its rounded corners at the quad's size on the target (a new size of
  // a picture already cut waits a frame, drawing an older cut meanwhile, so an animated
  // size costs no copy per frame); its size in `size`.
  SDL_Texture* MaskedTextureFor(const PicturePtr& picture, const std::array<SDL_FPoint, 4>& quad,
                                float maskCorner, SDL_FPoint& size);
  const TextTexture* TextFor(const DrawItem& item, int pixelSize, int wrapWidth);
  void DrawPicture(const DrawItem& item);
  void DrawText(const DrawItem& item);
  void Geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                int indexCount);
  // Draws a whole texture over a target quad with a copy call when the quad is a
  // rectangle (rotated or not); false, having drawn nothing, when it is not.
  // `plain`: a rectangle of colour, no picture. `exactSize`: the texture's own size,
  // to which a quad within half a pixel of it is snapped.
  bool Copy(SDL_Texture* texture, const std::array<SDL_FPoint, 4>& quad, SDL_Color color,
            bool plain = false, SDL_FPoint exactSize = {0, 0});
  // Draws `picture` from its copy at this placement when there is one (or it is time to
  // make it); false, having drawn nothing, when not.
  bool CopyPlaced(const PicturePtr& picture, const SDL_FRect& rect, double angle, bool flip,
                  SDL_Color color, float cornerRadius);
  SDL_Texture* MakeTexture(const std::vector<std::uint8_t>& rgba, int width, int height);
  void Modulate(SDL_Texture* texture, SDL_Color color, bool on);
  bool Visible(const std::array<SDL_FPoint, 4>& quad) const;
  SDL_FPoint ToTarget(Vec2 canvas) const;
  void Evict();

  SDL_Renderer* renderer;
  FontCache fonts;
  SDL_Texture* white = nullptr;
  std::map<const Picture*, PictureTexture> pictures;
  std::map<TextKey, TextTexture> texts;
  Copies placed;
  Copies masked;                     // untinted, unturned cuts to rounded corners
  PicturePtr whitePicture;           // what a plain rectangle is cut from
  std::vector<SDL_Vertex> vertices;  // reused by every geometry draw
  std::vector<int> indices;
  Uint32 targetFormat;
  bool software = false;
  SDL_Rect clipRect{};  // the current item's clip on the target
  std::uint64_t frame = 0;
  SDL_Rect viewport{};
  float scale = 1;
};

}  // namespace quarzel
