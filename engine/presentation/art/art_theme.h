#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarzel::art {

// The colour theme a picture is drawn for; names match the stored theme preference.
enum class ArtTheme { Dark, Light };

std::string ToName(ArtTheme theme);
std::optional<ArtTheme> ArtThemeFromName(std::string_view name);

// Tile face style: the stored tile-style preference holds 1 or 2.
enum class TileStyle { Classic = 1, Coloured = 2 };

std::string ToName(TileStyle style);
std::optional<TileStyle> TileStyleFromName(std::string_view name);
std::optional<TileStyle> TileStyleFromNumber(int number);

}  // namespace quarzel::art
