#pragma once

#include <SDL2/SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

namespace quarzel {

// Opened fonts by pixel size and weight; closed with the cache.
class FontCache {
 public:
  FontCache(std::string regularPath, std::string boldPath);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Null when the font file cannot be opened (reported once).
  TTF_Font* Get(int pixelSize, bool bold);

 private:
  std::string regularPath;
  std::string boldPath;
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  bool reported = false;
};

}  // namespace quarzel
