#pragma once

#include <memory>

#include "platform/engine/audio_clip.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

class AudioSource;

// One music track for the whole run and the effects player the button and points
// sounds share, so a new effect cuts off the one still playing.
class AudioManager : public Behaviour {
 public:
  static AudioManager* Instance();

  AudioClipPtr ButtonSound;
  AudioClipPtr PointsSound;
  AudioClipPtr Track;

  void SetMusicVolume(float volume);
  void SetSFXVolume(float volume);
  void PlayButtonSound();
  void PlayPointsSound();

  AudioSource* BackgroundTrackAudioSource() const;
  AudioSource* SFXAudioSource() const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  std::weak_ptr<Behaviour> music;
  std::weak_ptr<Behaviour> effects;
};

}  // namespace quarzel
