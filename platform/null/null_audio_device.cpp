/*
 * Simulates playback with a table of voices: playing adds an entry, advancing time counts down
 * those that do not loop and drops the ones that run out, and a voice is playing while its entry
 * exists.
 */
#include "platform/null/null_audio_device.h"

namespace quarzel {

VoiceId NullAudioDevice::Play(const AudioClipPtr& clip, float volume, bool loop) {
  // Ids are incremented before use, so 0 stays free to mean no voice.
  if (!clip)
    return 0;
  played.push_back({clip->name, volume, loop});
  voices[++last] = Voice{clip->Length(), loop, volume};
  return last;
}

void NullAudioDevice::Stop(VoiceId voice) {
  voices.erase(voice);
}

void NullAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (auto it = voices.find(voice); it != voices.end())
    it->second.volume = volume;
}

bool NullAudioDevice::IsPlaying(VoiceId voice) const {
  return voices.count(voice) > 0;
}

void NullAudioDevice::Advance(double seconds) {
  for (auto it = voices.begin(); it != voices.end();) {
    if (!it->second.loop)
      it->second.remaining -= seconds;
    if (!it->second.loop && it->second.remaining <= 0) {
      it = voices.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quarzel
