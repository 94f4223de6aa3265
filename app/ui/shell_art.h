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
// A three-quarter ring for the busy overlay.
PicturePtr SpinnerRing(int size);
// A white ring, the selection mark of a swatch.
PicturePtr Ring(int size, int thickness);
// A small flag for a region (three bands in the given colours).
PicturePtr Flag(std::uint32_t band1, std::uint32_t band2, std::uint32_t band3, bool vertical);
PicturePtr TilePicture(int left, int right, art::ArtTheme theme);
PicturePtr SeatPicture(int seat);
PicturePtr DefaultAvatar();

// Drawn on a worker thread by the house-ad provider, so it shares nothing.
Picture AdArtwork(int width, int height, int variant);

}  // namespace quarzel::ui
