#pragma once

#include "platform/engine/picture.h"

namespace quarzel::art {

inline constexpr int kSeatPictureSize = 256;

// The round picture of computer seat 2, 3 or 4 (`player2Image` .. `player4Image`): three
// friendly robots that are told apart by colour and face. Other seats give seat 2's.
Picture ComputerSeatPicture(int seat);

// The neutral silhouette shown for seats without a picture of their own.
Picture DefaultAvatar();

}  // namespace quarzel::art
