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

  // The music track, when it is made after the manager started: it plays from then on.
  void SetTrack(AudioClipPtr track);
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
  bool started = false;
  std::weak_ptr<Behaviour> music;
  std::weak_ptr<Behaviour> effects;
};

}  // namespace quarzel
