#pragma once

#include <cstdint>

#include "platform/engine/audio_clip.h"

namespace quarzel {

using VoiceId = std::uint64_t;

// Where audio sources play: SDL2_mixer in the game, a recording device headless.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual VoiceId Play(const AudioClipPtr& clip, float volume, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
};

}  // namespace quarzel
