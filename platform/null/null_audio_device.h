#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/audio_device.h"

namespace quarzel {

// Plays nothing but keeps time: a voice is playing until stopped or, unless it
// loops, until its clip's length has passed. Records what was played.
class NullAudioDevice : public AudioDevice {
 public:
  VoiceId Play(const AudioClipPtr& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void Advance(double seconds);

  struct Played {
    std::string clip;
    float volume;
    bool loop;
  };
  std::vector<Played> played;

 private:
  struct Voice {
    double remaining;
    bool loop;
    float volume;
  };
  std::map<VoiceId, Voice> voices;
  VoiceId last = 0;
};

}  // namespace quarzel
