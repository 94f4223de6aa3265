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

// MusicLoop made once per process and shared by every game in it; the first call waits
// for it unless PrepareMusicLoop has already had it made.
AudioClipPtr SharedMusicLoop();
// Starts making the shared loop on a worker thread, so that start-up need not wait for it.
void PrepareMusicLoop();

}  // namespace quarzel::sound
