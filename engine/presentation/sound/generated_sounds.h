#pragma once

#include "platform/engine/audio_clip.h"

namespace quarzel::sound {

// A short soft tick for every button press, about 60 ms.
AudioClip ButtonClick();
// A bright rising three-note bell for scored points, about a second.
AudioClip PointsChime();
// A calm five-second piece (C, A minor, F, G at 96 beats a minute) whose end flows into
// its start, for playing on repeat.
AudioClip MusicLoop();

}  // namespace quarzel::sound
