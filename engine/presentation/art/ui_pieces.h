#pragma once

#include "engine/presentation/art/art_theme.h"
#include "platform/engine/picture.h"

namespace quarzel::art {

// Pictures the screens are built from. Button and panel grounds are light grey to white
// (or greys in the dark theme) so that a theme accent colour can tint them.

// A rounded button ground with a soft shadow inside the picture's margin.
Picture ButtonBackground(int width, int height, ArtTheme theme);
// A rounded panel or dialog ground with a thin border.
Picture PanelBackground(int width, int height, ArtTheme theme);
// A square of table felt that tiles seamlessly in both directions.
Picture TableFelt(ArtTheme theme, int size = 256);
// Table felt drawn for a screen of `width` x `height` pixels, shown unscaled; the match
// table's felt covers the whole 720 x 1280 canvas, and drawn for another resolution of it
// keeps its look (its grain scales with the width).
inline constexpr int kFeltWidth = 720;
inline constexpr int kFeltHeight = 1280;
Picture TableFelt(ArtTheme theme, int width, int height);
// A seat's card on the table: a dark rounded ground with a fine light rim, see-through
// by `opacity`.
Picture SeatCard(int width, int height, float opacity = 0.7F);
// A gold coin.
Picture CoinIcon(int size = 128);
// The camera-mode button: a camera in focus brackets (automatic) or with move arrows
// (manual).
Picture CameraModeIcon(bool automatic, int size = 128);
// An on/off switch, for toggle buttons (theme, vibration).
Picture ToggleSwitch(bool on, int width = 120, int height = 64);

}  // namespace quarzel::art
