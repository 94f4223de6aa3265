#pragma once

#include <array>

#include "platform/engine/picture.h"

namespace quarzel::art {

inline constexpr int kTurnMarkerSize = 200;
inline constexpr float kTurnMarkerRingRadius = 88.0F;
inline constexpr float kTurnMarkerRingWidth = 13.0F;

// The five images of a seat's turn marker, all white and grey so that the marker colour
// tints them: 0 the faint track, 1 the ring the countdown sweep shows as a radial fill
// (clockwise from twelve o'clock), 2 a soft glow, 3 the fine edges of the ring, 4 the
// start mark at twelve o'clock. Drawn in that order they make the full marker.
std::array<PicturePtr, 5> TurnMarkerPieces();

// The sweep ring with only `remaining` (0..1) of it left, running clockwise from twelve
// o'clock: what piece 1 shows part way through a countdown, for back ends that cannot
// fill radially.
Picture TurnMarkerSweep(float remaining);

}  // namespace quarzel::art
