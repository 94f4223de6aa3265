#pragma once

#include "engine/presentation/art/art_theme.h"
#include "platform/engine/picture.h"

namespace quarzel::ui {

enum class Icon {
  Error,
  Success,
  Close,
  Back,
  ChevronUp,
  ChevronDown,
  Check,
  Medal,
  Trophy,
  Gear,
  Info,
  Question,
  Power,
  Share,
  Person,
  Chat,
  Globe,
  Lock,
  Signal,
  // The online match screen's messages.
  ConnectionLost,
  LeftGame,
  NoRecord,
};

// Pictures are generated once per run and shared; every function is main-thread only.
PicturePtr Backdrop(art::ArtTheme theme);
PicturePtr ButtonGround(int width, int height, art::ArtTheme theme);
PicturePtr PanelGround(int width, int height, art::ArtTheme theme);
PicturePtr ToggleSprite(bool on);
PicturePtr Coin();
PicturePtr IconPicture(Icon icon);
// A white rounded rectangle (tinted by an image colour): swatches, bars, rows.
PicturePtr RoundedFill(int width, int height, int radius, float shade = 1.0F);
// A white rounded-rectangle outline `thickness` wide (tinted by an image colour): the
// focus frame of a text field.
PicturePtr RoundedOutline(int width, int height, int radius, int thickness);
// A three-quarter ring for the busy overlay.
PicturePtr SpinnerRing(int size);
// A white ring, the selection mark of a swatch.
PicturePtr Ring(int size, int thickness);
// The small flag (96 x 64) of a service region by its token ("eu", "us", "usw", "asia", "jp",
// "sa"): the flag of the country or union the region's servers stand in; null for a token
// the game has no flag for.
PicturePtr RegionFlag(const std::string& token);
PicturePtr TilePicture(int left, int right, art::ArtTheme theme);
PicturePtr SeatPicture(int seat);
PicturePtr DefaultAvatar();

// Drawn on a worker thread by the house-ad provider, so it shares nothing.
Picture AdArtwork(int width, int height, int variant);

}  // namespace quarzel::ui
