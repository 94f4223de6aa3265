#include "engine/presentation/art/art_catalog.h"

#include <cstdio>

#include "engine/presentation/art/tile_faces.h"

namespace quarzel::art {

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::vector<NamedPicture> AllGeneratedPictures() {
  std::vector<NamedPicture> all;
  for (const ArtTheme theme : {ArtTheme::Light, ArtTheme::Dark}) {
    const std::string themeName = Lower(ToName(theme));
    for (const TileStyle style : {TileStyle::Classic, TileStyle::Coloured}) {
      const auto& order = DoubleSixOrder();
      for (std::size_t i = 0; i < order.size(); ++i) {
        all.push_back({"tile-" + themeName + "-" + std::to_string(static_cast<int>(style)) + "-" +
                           TwoDigits(static_cast<int>(i)),
                       TileFace(order[i], theme, style)});
      }
    }
    all.push_back({"tile-back-" + themeName, TileBack(theme)});
  }
  return all;
}

}  // namespace quarzel::art
