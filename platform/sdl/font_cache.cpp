/*
 * Opens a font on the first request for its size and weight, then returns the stored handle, which
 * callers must not close.
 */
#include "platform/sdl/font_cache.h"

#include <algorithm>
#include <cstdio>

namespace quarzel {

FontCache::FontCache(std::string regular, std::string bold)
    : regularPath(std::move(regular)), boldPath(std::move(bold)) {}

FontCache::~FontCache() {
  for (auto& [key, font] : fonts) {
    // Failed opens are stored as null.
    if (font != nullptr)
      TTF_CloseFont(font);
  }
}

TTF_Font* FontCache::Get(int pixelSize, bool bold) {
  // Clamped before the key is built, so sizes 2 and 4 share one entry.
  pixelSize = std::clamp(pixelSize, 4, 400);
  const auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts.find(key); it != fonts.end())
    return it->second;
  TTF_Font* font = TTF_OpenFont((bold ? boldPath : regularPath).c_str(), pixelSize);
  if (font == nullptr && !reported) {
    std::fprintf(stderr, "quarzel: cannot open font %s: %s\n",
                 (bold ? boldPath : regularPath).c_str(), TTF_GetError());
    reported = true;
  }
  // Null is stored too, so a failed open is not retried on every call.
  fonts[key] = font;
  return font;
}

}  // namespace quarzel
