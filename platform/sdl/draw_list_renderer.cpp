/*
 * Draws a list of pictures and texts through SDL and keeps the textures it makes for later frames.
 * Draw() sets the frame number, viewport, scale and clip that the other methods read, so they
 * depend on it having run first. Items arrive in canvas coordinates with y up and are converted to
 * target pixels with y down. Each is tried on the cheaper paths first, a prepared copy or a
 * rectangle copy, and falls back to textured triangles for partial fills and perspective. Cached
 * textures carry the frame of their last use, by which Evict() releases them after drawing.
 */
#include "platform/sdl/draw_list_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/engine/canvas.h"

namespace quarzel {
namespace {

// Textures unused for this many frames are released.
constexpr std::uint64_t kEvictAfterFrames = 120;
// For a full turn; a partial sweep takes its share, so a quarter uses 24.
constexpr int kRadialSegments = 96;

SDL_Color ToSdl(Color c) {
  return SDL_Color{c.r, c.g, c.b, c.a};
}

// Maps a position inside the quad to a canvas point, first along the bottom and top edges and then
// between them. With corners (0,0), (10,0), (10,4), (0,4), s 0.5 and t 0.25 give (5,1).
Vec2 Bilinear(const std::array<Vec2, 4>& q, float s, float t) {
  // s from left to right, t from bottom to top.
  const Vec2 bottom = q[0] + (q[1] - q[0]) * s;
  const Vec2 top = q[3] + (q[2] - q[3]) * s;
  return bottom + (top - bottom) * t;
}

// A target quad (bottom-left, bottom-right, top-right, top-left, y down) as the
// rectangle, turn and mirroring of a copy call, when it is one.
struct CopyPlacement {
  // The rectangle before it is turned, sharing its centre with the quad.
  SDL_FRect rect;
  // Degrees about the centre, clockwise on screen because y points down.
  double angle;
  SDL_RendererFlip flip;
};

// Works from the bottom edge e and the left edge f: the fourth corner must lie at e + f, and e and
// f must be at right angles. For (0,20), (30,20), (30,0), (0,0), e is (30,0) and f is (0,-20),
// giving a 30 by 20 rectangle at the origin with no turn or flip.
std::optional<CopyPlacement> AsCopy(const std::array<SDL_FPoint, 4>& p) {
  constexpr float kTolerance = 0.02F;  // target pixels
  const float ex = p[1].x - p[0].x;
  const float ey = p[1].y - p[0].y;
  const float fx = p[3].x - p[0].x;
  const float fy = p[3].y - p[0].y;
  if (std::fabs(p[2].x - (p[1].x + fx)) > kTolerance ||
      std::fabs(p[2].y - (p[1].y + fy)) > kTolerance)
    return std::nullopt;  // not a parallelogram (a perspective trapezoid)
  const float w = std::hypot(ex, ey);
  const float h = std::hypot(fx, fy);
  // The dot product grows with the edge lengths, so its limit grows with them too.
  if (w <= kTolerance || h <= kTolerance || std::fabs(ex * fx + ey * fy) > kTolerance * (w + h))
    return std::nullopt;  // degenerate or sheared
  const float cx = (p[0].x + p[2].x) * 0.5F;
  const float cy = (p[0].y + p[2].y) * 0.5F;
  // A quad mirrored left to right comes out as a half turn plus a vertical flip, which is why one
  // kind of flip is enough.
  double angle = std::atan2(ey, ex) * 180.0 / std::numbers::pi;
  // Rounding noise is snapped away because Copy() compares the angle with exactly 0 to choose its
  // faster paths.
  if (std::fabs(angle) < 1e-3)
    angle = 0;
  // The left edge runs up from the bottom-left corner unless the quad is mirrored.
  const SDL_RendererFlip flip = ex * fy - ey * fx > 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
  return CopyPlacement{SDL_FRect{cx - w * 0.5F, cy - h * 0.5F, w, h}, angle, flip};
}

}  // namespace

DrawListRenderer::DrawListRenderer(SDL_Renderer* r, std::string regularFont, std::string boldFont,
                                   Uint32 format)
    : renderer(r), fonts(std::move(regularFont), std::move(boldFont)), targetFormat(format) {
  SDL_RendererInfo info{};
  software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // Other renderers convert on upload, so they keep the pictures' own layout.
  if (!software || SDL_BITSPERPIXEL(targetFormat) != 32 || SDL_ISPIXELFORMAT_INDEXED(targetFormat))
    targetFormat = SDL_PIXELFORMAT_RGBA32;
  // White multiplied by a colour is that colour, so shapes without a picture can use the same
  // textured calls as the rest.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface != nullptr) {
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
    white = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
  }
  // The same white as a picture, since cutting rounded corners needs pixels to work on and not a
  // texture.
  whitePicture = std::make_shared<const Picture>(1, 1, Color{255, 255, 255, 255});
}

// The SDL renderer is not owned here and must still exist at this point, because destroying it
// also frees its textures.
DrawListRenderer::~DrawListRenderer() {
  for (auto& [key, entry] : pictures)
    SDL_DestroyTexture(entry.texture);
  for (auto& [key, entry] : texts)
    SDL_DestroyTexture(entry.texture);
  for (auto* copies : {&placed, &masked}) {
    for (auto& [key, entry] : *copies) {
      // An entry whose copy has not been made yet holds no texture.
      if (entry.texture != nullptr)
        SDL_DestroyTexture(entry.texture);
    }
  }
  if (white != nullptr)
    SDL_DestroyTexture(white);
}

// Flips the y axis: a point at the top of the canvas lands on the viewport's first row, and one at
// y 0 on its bottom edge.
SDL_FPoint DrawListRenderer::ToTarget(Vec2 p) const {
  return SDL_FPoint{static_cast<float>(viewport.x) + p.x * scale,
                    static_cast<float>(viewport.y) + (Canvas::kReferenceHeight - p.y) * scale};
}

SDL_Texture* DrawListRenderer::TextureFor(const PicturePtr& picture) {
  if (!picture || picture->Empty())
    return white;
  auto it = pictures.find(picture.get());
  if (it != pictures.end()) {
    // The map is keyed by address, which a new picture can reuse after the old one is freed, so
    // the weak reference has to lead to this very picture. A changed version means its pixels were
    // edited and must be uploaded again.
    const bool same = !it->second.picture.expired() && it->second.picture.lock() == picture &&
                      it->second.version == picture->version;
    if (same) {
      it->second.lastUsed = frame;
      return it->second.texture;
    }
    SDL_DestroyTexture(it->second.texture);
    pictures.erase(it);
  }
  SDL_Texture* texture = MakeTexture(picture->Pixels(), picture->Width(), picture->Height());
  // The failure is not cached, so the upload is tried again at the next draw; until then the item
  // shows as a plain block of its colour.
  if (texture == nullptr)
    return white;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  pictures[picture.get()] = PictureTexture{picture, picture->version, texture, frame};
  return texture;
}

void DrawListRenderer::Geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                                const int* indices, int indexCount) {
  SDL_RenderGeometry(renderer, texture, vertices, count, indices, indexCount);
}

// Called in pairs with the same colour, on before a copy and off after it. Opaque white would
// change nothing, so both calls skip it.
void DrawListRenderer::Modulate(SDL_Texture* texture, SDL_Color color, bool on) {
  if (color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255)
    return;
  // Geometry calls of the same texture carry their colour in the vertices, so the
  // modulation is undone after each copy.
  SDL_SetTextureColorMod(texture, on ? color.r : 255, on ? color.g : 255, on ? color.b : 255);
  SDL_SetTextureAlphaMod(texture, on ? color.a : 255);
}

// Compares only the quad's bounding box with the clip, so a turned quad may pass without touching
// it, but one that does show is not rejected. Merely sharing an edge counts as outside.
bool DrawListRenderer::Visible(const std::array<SDL_FPoint, 4>& quad) const {
  float left = quad[0].x;
  float right = quad[0].x;
  float top = quad[0].y;
  float bottom = quad[0].y;
  for (const SDL_FPoint& p : quad) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return right > static_cast<float>(clipRect.x) &&
         left < static_cast<float>(clipRect.x + clipRect.w) &&
         bottom > static_cast<float>(clipRect.y) &&
         top < static_cast<float>(clipRect.y + clipRect.h);
}

SDL_Texture* DrawListRenderer::MakeTexture(const std::vector<std::uint8_t>& rgba, int width,
                                           int height) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, targetFormat, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr)
    return nullptr;
  // Both branches use a row length of four bytes per pixel, which holds because the constructor
  // accepts only 32-bit target formats.
  if (targetFormat == SDL_PIXELFORMAT_RGBA32) {
    SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4);
  } else {
    std::vector<std::uint8_t> converted(rgba.size());
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4, targetFormat,
                      converted.data(), width * 4);
    SDL_UpdateTexture(texture, nullptr, converted.data(), width * 4);
  }
  return texture;
}

// Returns the end iterator when the caller has to add an entry. A reference to a dead picture
// locks to null and so never equals the live one asked for.
DrawListRenderer::Copies::iterator DrawListRenderer::FindCopy(Copies& copies, const PlacedKey& key,
                                                              const PicturePtr& picture) {
  auto it = copies.find(key);
  if (it != copies.end() && it->second.picture.lock() != picture) {
    // Another picture now lives at that address.
    if (it->second.texture != nullptr)
      SDL_DestroyTexture(it->second.texture);
    copies.erase(it);
    return copies.end();
  }
  return it;
}

// Returns the picture cut to rounded corners at the quad's size in whole pixels, and reports the
// texture's real size through `size`. Colour and turn are not put into the placement, so one cut
// serves items that differ only in those; Copy() applies them when drawing.
SDL_Texture* DrawListRenderer::MaskedTextureFor(const PicturePtr& picture,
                                                const std::array<SDL_FPoint, 4>& quad,
                                                float maskCorner, SDL_FPoint& size) {
  const float w = std::hypot(quad[1].x - quad[0].x, quad[1].y - quad[0].y);
  const float h = std::hypot(quad[3].x - quad[0].x, quad[3].y - quad[0].y);
  PicturePlacement placement;
  placement.width = std::max(1, static_cast<int>(std::lround(w)));
  placement.height = std::max(1, static_cast<int>(std::lround(h)));
  // maskCorner is a fraction of the shorter side: 0.25 on a 200 by 80 quad is a radius of 20
  // pixels.
  placement.cornerRadius =
      maskCorner * static_cast<float>(std::min(placement.width, placement.height));
  const PlacedKey key{picture.get(), picture->version, placement};
  auto it = FindCopy(masked, key, picture);
  // The entry is added before there is a texture, to record the frame in which this size was first
  // asked for.
  if (it == masked.end())
    it = masked.emplace(key, PlacedTexture{picture, nullptr, frame, frame}).first;
  PlacedTexture& entry = it->second;
  entry.lastUsed = frame;
  if (entry.texture == nullptr) {
    // While a size is new this frame, a cut of the same shape made in an earlier frame
    // stands in (an animated size); a picture first seen in several shapes or sizes in one
    // frame, as in a screenshot, is cut at each at once.
    const auto sameShape = [&](const PicturePlacement& o) {
      const float w0 = static_cast<float>(placement.width);
      const float h0 = static_cast<float>(placement.height);
      const float w1 = static_cast<float>(o.width);
      const float h1 = static_cast<float>(o.height);
      return std::fabs(w0 * h1 - w1 * h0) <= 0.02F * w0 * h1 &&
             std::fabs(placement.cornerRadius * std::min(w1, h1) -
                       o.cornerRadius * std::min(w0, h0)) <=
                 0.02F * std::min(w0, h0) * std::min(w1, h1);
    };
    // Relies on keys being ordered by picture address first, so that all cuts of a picture are
    // neighbours and the walk can stop at the next picture. In a later frame the last condition
    // fails at once and the proper cut is made.
    for (auto other = masked.lower_bound(PlacedKey{picture.get(), 0, PicturePlacement{}});
         other != masked.end() && other->first.picture == picture.get() && entry.firstSeen == frame;
         ++other) {
      if (other->second.texture != nullptr && other->second.firstSeen < frame &&
          other->first.version == picture->version && other->second.picture.lock() == picture &&
          sameShape(other->first.placement)) {
        other->second.lastUsed = frame;
        size = SDL_FPoint{static_cast<float>(other->first.placement.width),
                          static_cast<float>(other->first.placement.height)};
        return other->second.texture;
      }
    }
    entry.texture =
        MakeTexture(ScalePicture(*picture, placement), placement.width, placement.height);
    // The entry stays without a texture, so the next call tries again, and the caller leaves the
    // item out for now.
    if (entry.texture == nullptr)
      return nullptr;
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
  }
  size = SDL_FPoint{static_cast<float>(placement.width), static_cast<float>(placement.height)};
  return entry.texture;
}

// Draws from a copy that already has the size, turn, mirroring, colour and corners worked into its
// pixels, leaving a plain blit. False means nothing was drawn and the caller must use another
// path.
bool DrawListRenderer::CopyPlaced(const PicturePtr& picture, const SDL_FRect& rect, double angle,
                                  bool flip, SDL_Color color, float cornerRadius) {
  const double turns = angle / 90.0;
  const double nearest = std::round(turns);
  if (std::fabs(turns - nearest) > 1e-4)
    return false;  // turned by other than right angles: SDL turns it
  PicturePlacement placement;
  placement.width = std::max(1, static_cast<int>(std::lround(rect.w)));
  placement.height = std::max(1, static_cast<int>(std::lround(rect.h)));
  // Brings negative turns into 0 to 3, so equal placements share a key: -90 degrees is -1, which
  // becomes 3.
  placement.quarterTurns = ((static_cast<int>(nearest) % 4) + 4) % 4;
  placement.flipVertical = flip;
  // The colour is part of the copy, so the blit needs no modulation (the software
  // renderer's modulated blits are many times slower than its plain ones).
  placement.tint = Color{color.r, color.g, color.b, color.a};
  placement.cornerRadius = cornerRadius;
  const PlacedKey key{picture.get(), picture->version, placement};
  auto it = FindCopy(placed, key, picture);
  if (it == placed.end()) {
    // Looked up before the new entry is added, which would otherwise be found itself and make
    // every picture look known.
    const auto first = placed.lower_bound(PlacedKey{picture.get(), 0, PicturePlacement{}});
    const bool knownPicture = first != placed.end() && first->first.picture == picture.get();
    it = placed.emplace(key, PlacedTexture{picture, nullptr, frame, frame}).first;
    // A picture first seen is copied at once; a new placement of a known one waits for
    // a second frame, so a size animated every frame costs no copy per frame.
    if (knownPicture)
      return false;
  }
  PlacedTexture& entry = it->second;
  entry.lastUsed = frame;
  if (entry.texture == nullptr) {
    if (entry.firstSeen == frame)
      return false;
    const auto rgba = ScalePicture(*picture, placement);
    // After an odd number of quarter turns the pixels have width and height exchanged: a 40 by 20
    // placement needs a 20 by 40 texture.
    const bool odd = placement.quarterTurns % 2 == 1;
    entry.texture = MakeTexture(rgba, odd ? placement.height : placement.width,
                                odd ? placement.width : placement.height);
    if (entry.texture == nullptr)
      return false;
    // Opaque pixels simply replace what is below, which spares the blend.
    SDL_SetTextureBlendMode(entry.texture,
                            PictureOpaque(rgba) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // The copy is drawn pixel for pixel, so there is nothing to smooth.
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeNearest);
  }
  const bool odd = placement.quarterTurns % 2 == 1;
  const int w = odd ? placement.height : placement.width;
  const int h = odd ? placement.width : placement.height;
  const float cx = rect.x + rect.w * 0.5F;
  const float cy = rect.y + rect.h * 0.5F;
  // Turning keeps the centre and not the corner: a 40 by 20 rectangle at (10,10) has its centre at
  // (30,20), so its quarter-turned copy goes to (20,0).
  const SDL_Rect target{static_cast<int>(std::lround(cx - static_cast<float>(w) * 0.5F)),
                        static_cast<int>(std::lround(cy - static_cast<float>(h) * 0.5F)), w, h};
  SDL_RenderCopy(renderer, entry.texture, nullptr, &target);
  return true;
}

// Returns false when the quad is not a rectangle, turned or not, and the caller then draws
// triangles. An exactSize of zero means the texture has no size of its own to keep.
bool DrawListRenderer::Copy(SDL_Texture* texture, const std::array<SDL_FPoint, 4>& quad,
                            SDL_Color color, bool plain, SDL_FPoint exactSize) {
  auto placement = copyQuads ? AsCopy(quad) : std::nullopt;
  if (!placement)
    return false;
  // Mirroring is ignored here since a single colour looks the same either way.
  if (plain && placement->angle == 0) {
    // A plain rectangle of colour.
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer, &placement->rect);
    return true;
  }
  if (exactSize.x > 0 && placement->angle == 0 &&
      std::fabs(placement->rect.w - exactSize.x) < 0.5F &&
      std::fabs(placement->rect.h - exactSize.y) < 0.5F) {
    // Drawn at its own size: whole pixels, so the software renderer blits without scaling.
    placement->rect = SDL_FRect{std::round(placement->rect.x), std::round(placement->rect.y),
                                exactSize.x, exactSize.y};
  }
  Modulate(texture, color, true);
  if (placement->angle == 0 && placement->flip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(renderer, texture, nullptr, &placement->rect);
  } else {
    // A null centre makes SDL turn about the middle of the rectangle, which is the centre AsCopy()
    // computed.
    SDL_RenderCopyExF(renderer, texture, nullptr, &placement->rect, placement->angle, nullptr,
                      placement->flip);
  }
  Modulate(texture, color, false);
  return true;
}

// Copies show a whole texture, so they are tried only for a complete picture; a partial fill goes
// straight to triangles.
void DrawListRenderer::DrawPicture(const DrawItem& item) {
  const SDL_Color color = ToSdl(item.color);
  if (color.a == 0)
    return;  // fully transparent
  const bool whole = !item.filled || item.fillAmount >= 1.0F;
  const bool masking = item.maskCorner > 0;
  const bool hasPicture = item.picture && !item.picture->Empty();
  // A plain rectangle with rounded corners is cut from white.
  const PicturePtr& picture = hasPicture || !masking ? item.picture : whitePicture;
  const std::array<SDL_FPoint, 4> quad{ToTarget(item.corners[0]), ToTarget(item.corners[1]),
                                       ToTarget(item.corners[2]), ToTarget(item.corners[3])};
  // Tested before a texture is looked up, so an item out of view uploads nothing and does not keep
  // its old texture from being evicted.
  if (!Visible(quad))
    return;
  if (whole && software && placedCopies && (hasPicture || masking)) {
    // Drawn from a copy at its placement, the picture's own texture is not needed.
    if (const auto placement = copyQuads ? AsCopy(quad) : std::nullopt;
        placement &&
        CopyPlaced(picture, placement->rect, placement->angle, placement->flip == SDL_FLIP_VERTICAL,
                   color, item.maskCorner * std::min(placement->rect.w, placement->rect.h)))
      return;
  }
  SDL_FPoint cutSize{0, 0};
  // cutSize stays zero for an unmasked picture, which tells Copy() to scale it freely.
  SDL_Texture* texture = masking ? MaskedTextureFor(picture, quad, item.maskCorner, cutSize)
                                 : TextureFor(item.picture);
  if (texture == nullptr)
    return;
  if (whole && Copy(texture, quad, color, !hasPicture && !masking, cutSize))
    return;
  vertices.clear();
  indices.clear();
  // Position and texture coordinate come from the same s and t, so a partial fill crops the
  // picture instead of squeezing it. t is turned over because texture rows run from the top down.
  auto vertex = [&](float s, float t) {
    vertices.push_back(
        SDL_Vertex{ToTarget(Bilinear(item.corners, s, t)), color, SDL_FPoint{s, 1 - t}});
  };
  const float amount = item.filled ? std::clamp(item.fillAmount, 0.0F, 1.0F) : 1.0F;
  if (amount <= 0)
    return;
  if (!item.filled || item.fillMethod != FillMethod::Radial360) {
    // A horizontal fill grows from the left and a vertical one from the bottom; an amount of 0.25
    // keeps the left or the bottom quarter.
    const float sMax = item.filled && item.fillMethod == FillMethod::Horizontal ? amount : 1.0F;
    const float tMax = item.filled && item.fillMethod == FillMethod::Vertical ? amount : 1.0F;
    vertex(0, 0);
    vertex(sMax, 0);
    vertex(sMax, tMax);
    vertex(0, tMax);
    indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
  } else {
    // A sweep from twelve o'clock, clockwise (or back), as a fan from the centre.
    vertex(0.5F, 0.5F);
    const int segments = std::max(2, static_cast<int>(std::ceil(kRadialSegments * amount)));
    const float direction = item.fillClockwise ? 1.0F : -1.0F;
    for (int k = 0; k <= segments; ++k) {
      const float a = direction * amount * 2 * std::numbers::pi_v<float> * static_cast<float>(k) /
                      static_cast<float>(segments);
      const float dx = std::sin(a);
      const float dy = std::cos(a);
      // Stretches the direction until it meets the border of the unit square. At 45 degrees both
      // parts are 0.707, so reach is 0.707 and the point is the corner (1,1); at 90 degrees it is
      // (1,0.5).
      const float reach = 0.5F / std::max(std::fabs(dx), std::fabs(dy));
      vertex(0.5F + dx * reach, 0.5F + dy * reach);
      if (k > 0) {
        // Vertex 0 is the centre and rim point k sits at index k + 1, so each triangle joins the
        // centre to the previous rim point and this one.
        indices.push_back(0);
        indices.push_back(k);
        indices.push_back(k + 1);
      }
    }
  }
  Geometry(texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
           static_cast<int>(indices.size()));
}

// Colour is not in the key: the glyphs are rendered white and tinted when drawn, so a colour
// change needs no new texture. The returned pointer leads into the cache and must not be kept past
// the current Draw(), since Evict() may remove the entry.
const DrawListRenderer::TextTexture* DrawListRenderer::TextFor(const DrawItem& item, int pixelSize,
                                                               int wrapWidth) {
  const TextKey key{item.text, pixelSize, item.bold, wrapWidth};
  if (auto it = texts.find(key); it != texts.end()) {
    it->second.lastUsed = frame;
    return &it->second;
  }
  TTF_Font* font = fonts.Get(pixelSize, item.bold);
  if (font == nullptr)
    return nullptr;
  const SDL_Color whiteColor{255, 255, 255, 255};
  SDL_Surface* surface = wrapWidth > 0
                             ? TTF_RenderUTF8_Blended_Wrapped(font, item.text.c_str(), whiteColor,
                                                              static_cast<Uint32>(wrapWidth))
                             : TTF_RenderUTF8_Blended(font, item.text.c_str(), whiteColor);
  if (surface == nullptr)
    return nullptr;
  // Converting once here spares the software renderer a conversion at each blit. If it fails, the
  // original surface is used.
  if (software && surface->format->format != targetFormat) {
    if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, targetFormat, 0)) {
      SDL_FreeSurface(surface);
      surface = converted;
    }
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  // The size is copied out now because the surface is freed on the next line.
  TextTexture entry{texture, surface->w, surface->h, frame};
  SDL_FreeSurface(surface);
  if (texture == nullptr)
    return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Text is rendered at its size on the target and drawn there in whole pixels, where either
  // sampling gives the same pixels; turned, or on a board in perspective, nearest sampling
  // of the GPU renderers drops and doubles glyph columns ("your" came out "ycur").
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return &(texts[key] = entry);
}

// Lays text out in canvas pixels within the item's box, u to the right and v down from the top,
// and maps the result through the box's corners so it follows any turn or perspective. Selection,
// caret and glyphs are drawn in that order.
void DrawListRenderer::DrawText(const DrawItem& item) {
  const float boxWidth = item.boxSize.x * item.pixelScale;  // canvas pixels
  const float boxHeight = item.boxSize.y * item.pixelScale;
  if (boxWidth <= 0 || boxHeight <= 0)
    return;
  // Glyphs are rendered at their final size on the target: font size 20 at pixel scale 1 and scale
  // 1.5 needs 30 pixels.
  const int pixelSize =
      static_cast<int>(std::lround(static_cast<float>(item.fontSize) * item.pixelScale * scale));
  // Checked before any font or texture is requested, so text this tiny costs nothing.
  if (pixelSize < 4)
    return;
  const int wrapWidth = item.wrap ? static_cast<int>(boxWidth * scale) : 0;
  // An empty field has no text texture but still a caret one line high.
  const TextTexture* text = item.text.empty() ? nullptr : TextFor(item, pixelSize, wrapWidth);
  // Leaves when rendering failed, or when the text is empty and has no caret to show.
  if (text == nullptr && (!item.text.empty() || item.caret < 0))
    return;
  TTF_Font* font = item.caret >= 0 ? fonts.Get(pixelSize, item.bold) : nullptr;
  // Texture sizes are in target pixels and are divided by the scale to match the box. Without text
  // the font's height stands in, which places the caret of an empty field.
  const float tw = text != nullptr ? static_cast<float>(text->width) / scale : 0;
  const float th = text != nullptr   ? static_cast<float>(text->height) / scale
                   : font != nullptr ? static_cast<float>(TTF_FontHeight(font)) / scale
                                     : 0;
  float u0 = 0;
  float v0 = 0;  // from the top
  switch (item.alignment) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      // May be negative: text 120 wide in a box of 100 starts at -10 and sticks out equally on
      // both sides.
      u0 = (boxWidth - tw) / 2;
      break;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      u0 = boxWidth - tw;
      break;
    default:
      break;
  }
  switch (item.alignment) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      v0 = (boxHeight - th) / 2;
      break;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      v0 = boxHeight - th;
      break;
    default:
      break;
  }
  const SDL_Color color = ToSdl(item.color);
  // A fully transparent colour hides the selection and the caret as well.
  if (color.a == 0)
    return;
  // A box of the text's rectangle (u right, v down, canvas pixels) in one colour.
  auto fillBox = [&](float ua, float va, float ub, float vb, SDL_Color fill) {
    SDL_Vertex box[4];
    const float us[4] = {ua, ub, ub, ua};
    const float vs[4] = {vb, vb, va, va};
    for (int k = 0; k < 4; ++k) {
      // Every corner samples the middle of the white texture, so only the fill colour shows.
      box[k] = SDL_Vertex{ToTarget(Bilinear(item.corners, us[k] / boxWidth, 1 - vs[k] / boxHeight)),
                          fill, SDL_FPoint{0.5F, 0.5F}};
    }
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    Geometry(white, box, 4, corners, 6);
  };
  if (item.selected && text != nullptr)
    fillBox(u0 - 2, v0, u0 + tw + 2, v0 + th, SDL_Color{74, 144, 226, 110});
  if (font != nullptr) {
    // The caret after the text before it; a whole pixel wide at least, and snapped to one.
    int before = 0;
    // The caret is a byte offset into the UTF-8 text and is limited to its end.
    const std::string head =
        item.text.substr(0, std::min(item.text.size(), static_cast<std::size_t>(item.caret)));
    if (!head.empty())
      TTF_SizeUTF8(font, head.c_str(), &before, nullptr);
    // Two canvas pixels, rounded on the target: scale 1.5 gives 3 target pixels, and scale 0.3
    // gives 0.6, rounded up to 1.
    const float width = std::max(1.0F, std::round(2 * scale)) / scale;
    const float x = std::round((u0 + static_cast<float>(before) / scale) * scale) / scale;
    fillBox(x, v0 + th * 0.1F, x + width, v0 + th * 0.9F, color);
  }
  if (text == nullptr)
    return;
  vertices.clear();
  auto vertex = [&](float u, float v, float tu, float tv) {
    const float s = u / boxWidth;
    const float t = 1 - v / boxHeight;
    vertices.push_back(
        SDL_Vertex{ToTarget(Bilinear(item.corners, s, t)), color, SDL_FPoint{tu, tv}});
  };
  // The corners go bottom-left, bottom-right, top-right, top-left, the order AsCopy() expects.
  vertex(u0, v0 + th, 0, 1);
  vertex(u0 + tw, v0 + th, 1, 1);
  vertex(u0 + tw, v0, 1, 0);
  vertex(u0, v0, 0, 0);
  const std::array<SDL_FPoint, 4> quad{vertices[0].position, vertices[1].position,
                                       vertices[2].position, vertices[3].position};
  if (!Visible(quad))
    return;
  // Passing the texture's size lets upright text snap to whole pixels and stay sharp.
  if (Copy(text->texture, quad, color, false,
           SDL_FPoint{static_cast<float>(text->width), static_cast<float>(text->height)}))
    return;
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  Geometry(text->texture, vertices.data(), 4, indices, 6);
}

void DrawListRenderer::Draw(const DrawList& list, SDL_Rect target) {
  // Counted up before any item is drawn, because the caches compare this number with the frame in
  // which an entry was first seen or last used.
  ++frame;
  viewport = target;
  // Taken from the width alone, so the target needs the canvas's proportions for its height to
  // fit.
  scale = static_cast<float>(target.w) / Canvas::kReferenceWidth;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  for (const DrawItem& item : list) {
    if (item.clip) {
      const Rect& c = *item.clip;
      // The clip's y is its lower edge with y up, so the top row comes from y plus height.
      // Rounding the origin down and the size up keeps partly covered pixels.
      const SDL_Rect clip{
          static_cast<int>(std::floor(static_cast<float>(target.x) + c.x * scale)),
          static_cast<int>(std::floor(static_cast<float>(target.y) +
                                      (Canvas::kReferenceHeight - (c.y + c.height)) * scale)),
          static_cast<int>(std::ceil(c.width * scale)),
          static_cast<int>(std::ceil(c.height * scale))};
      // Visible() tests against this part of the clip that lies within the target.
      SDL_IntersectRect(&clip, &target, &clipRect);
      SDL_RenderSetClipRect(renderer, &clip);
    } else {
      clipRect = target;
      SDL_RenderSetClipRect(renderer, &target);
    }
    if (item.kind == DrawItem::Kind::Picture) {
      DrawPicture(item);
    } else {
      DrawText(item);
    }
  }
  // The clip is renderer state and would otherwise limit whatever is drawn next.
  SDL_RenderSetClipRect(renderer, nullptr);
  Evict();
}

// Looks only at every 60th frame, so an unused texture goes 121 to 180 frames after its last use.
void DrawListRenderer::Evict() {
  if (frame % 60 != 0)
    return;
  for (auto it = pictures.begin(); it != pictures.end();) {
    // A dead picture's texture is dropped without waiting, since nothing can ask for it again.
    if (it->second.picture.expired() || frame - it->second.lastUsed > kEvictAfterFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = pictures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto* copies : {&placed, &masked}) {
    for (auto it = copies->begin(); it != copies->end();) {
      if (it->second.picture.expired() || frame - it->second.lastUsed > kEvictAfterFrames) {
        if (it->second.texture != nullptr)
          SDL_DestroyTexture(it->second.texture);
        it = copies->erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto it = texts.begin(); it != texts.end();) {
    // Texts have no owner to outlive, so age alone decides.
    if (frame - it->second.lastUsed > kEvictAfterFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = texts.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quarzel
