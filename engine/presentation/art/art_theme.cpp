/*
 * Converts themes and tile styles to names and back, and stored numbers to tile styles. Names must
 * match exactly, letter case included; anything unknown gives nullopt, which leaves the fallback
 * to the caller.
 */
#include "engine/presentation/art/art_theme.h"

namespace quarzel::art {

std::string ToName(ArtTheme theme) {
  return theme == ArtTheme::Dark ? "Dark" : "Light";
}

std::optional<ArtTheme> ArtThemeFromName(std::string_view name) {
  if (name == "Dark") {
    return ArtTheme::Dark;
  }
  if (name == "Light") {
    return ArtTheme::Light;
  }
  return std::nullopt;
}

std::string ToName(TileStyle style) {
  return style == TileStyle::Classic ? "Classic" : "Coloured";
}

std::optional<TileStyle> TileStyleFromName(std::string_view name) {
  if (name == "Classic") {
    return TileStyle::Classic;
  }
  if (name == "Coloured") {
    return TileStyle::Coloured;
  }
  return std::nullopt;
}

// Checked value by value, not cast, so 0 or 3 cannot become an invalid TileStyle.
std::optional<TileStyle> TileStyleFromNumber(int number) {
  if (number == 1) {
    return TileStyle::Classic;
  }
  if (number == 2) {
    return TileStyle::Coloured;
  }
  return std::nullopt;
}

}  // namespace quarzel::art
