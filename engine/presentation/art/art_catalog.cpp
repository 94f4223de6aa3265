/*
 * Draws every picture the art generators offer and collects them in one list, each under its own
 * file name. Names are built from lower-case theme and face names plus numbers, so they are stable
 * between runs. Themed pictures appear once for each theme, and the rest once.
 */
#include "engine/presentation/art/art_catalog.h"

#include <cstdio>

#include "engine/presentation/art/emoji.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/art/tile_faces.h"
#include "engine/presentation/art/turn_marker.h"
#include "engine/presentation/art/ui_pieces.h"

namespace quarzel::art {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return text;
}

// Pads to at least two digits, so 3 gives "03" and files sort by name in index order.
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
        // The style goes in as its enum number, 1 or 2. "tile-light-1-03" is thus the fourth tile
        // of the order in the light theme and Classic style.
        all.push_back({"tile-" + themeName + "-" + std::to_string(static_cast<int>(style)) + "-" +
                           TwoDigits(static_cast<int>(i)),
                       TileFace(order[i], theme, style)});
      }
    }
    all.push_back({"tile-back-" + themeName, TileBack(theme)});
  }
  for (int seat = 2; seat <= 4; ++seat) {
    all.push_back({"seat-" + std::to_string(seat), ComputerSeatPicture(seat)});
  }
  all.push_back({"default-avatar", DefaultAvatar()});
  for (int i = 0; i < kEmojiCount; ++i) {
    // The cast relies on the EmojiFace values running from 0 to kEmojiCount - 1 without gaps.
    const auto face = static_cast<EmojiFace>(i);
    all.push_back({"emoji-" + TwoDigits(i) + "-" + Lower(ToName(face)), EmojiPicture(face)});
  }
  const auto pieces = TurnMarkerPieces();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The pieces are reached by dereferencing, so each entry must hold a picture.
    all.push_back({"turn-marker-" + std::to_string(i), *pieces[i]});
  }
  for (const int percent : {75, 40}) {
    // Whole percents keep a decimal point out of the file name, while the sweep gets the fraction:
    // 75 becomes 0.75.
    all.push_back({"turn-marker-sweep-" + std::to_string(percent),
                   TurnMarkerSweep(static_cast<float>(percent) / 100.0F)});
  }
  for (const ArtTheme theme : {ArtTheme::Light, ArtTheme::Dark}) {
    const std::string themeName = Lower(ToName(theme));
    all.push_back({"button-" + themeName, ButtonBackground(360, 110, theme)});
    all.push_back({"panel-" + themeName, PanelBackground(420, 300, theme)});
    all.push_back({"felt-" + themeName, TableFelt(theme)});
  }
  all.push_back({"coin", CoinIcon()});
  all.push_back({"camera-auto", CameraModeIcon(true)});
  all.push_back({"camera-manual", CameraModeIcon(false)});
  all.push_back({"toggle-on", ToggleSwitch(true)});
  all.push_back({"toggle-off", ToggleSwitch(false)});
  return all;
}

}  // namespace quarzel::art
