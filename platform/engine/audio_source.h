#pragma once

#include "platform/engine/audio_clip.h"
#include "platform/engine/audio_device.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

// A player of one clip at a time: Play cuts off what this source was playing.
class AudioSource : public Behaviour {
 public:
  AudioClipPtr clip;
  bool loop = false;
  bool playOnAwake = false;

  float Volume() const { return volume; }
  void SetVolume(float value);
  void Play();
  void Stop();
  bool IsPlaying() const;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  float volume = 1;
  VoiceId voice = 0;
};

}  // namespace quarzel
