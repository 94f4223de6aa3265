/*
 * Drives two audio sources that live elsewhere: the one on its own object loops the music, the one
 * on the game manager's object plays effects. Start finds both and applies the saved volumes.
 * Playback and volume calls then lock a weak reference and do nothing when the source is absent.
 */
#include "app/audio_manager.h"

#include <algorithm>
#include <utility>

#include "app/preference_manager.h"
#include "engine/game_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/single_instance.h"

namespace quarzel {

AudioManager* AudioManager::Instance() {
  return SingleInstance<AudioManager>::Get();
}

void AudioManager::Awake() {
  SingleInstance<AudioManager>::Claim(*this);
}

void AudioManager::Start() {
  started = true;
  if (auto source = Object().GetComponentShared<AudioSource>()) {
    music = source;
    source->clip = Track;
    source->loop = true;
    source->Play();
  }
  if (auto* game = GameManager::Instance()) {
    if (auto source = game->Object().GetComponentShared<AudioSource>()) {
      effects = source;
      source->clip = ButtonSound;
    }
  }
  // Has to follow the lookups above, since the setters reach the sources through the references
  // stored there.
  SetMusicVolume(PreferenceManager::Music());
  SetSFXVolume(PreferenceManager::SFX());
}

void AudioManager::SetTrack(AudioClipPtr track) {
  Track = std::move(track);
  if (!started)
    return;  // Start plays it
  if (auto* source = BackgroundTrackAudioSource()) {
    source->clip = Track;
    source->Play();
  }
}

AudioSource* AudioManager::BackgroundTrackAudioSource() const {
  // The lock is released on return, so use the pointer at once and do not store it.
  return dynamic_cast<AudioSource*>(music.lock().get());
}

AudioSource* AudioManager::SFXAudioSource() const {
  return dynamic_cast<AudioSource*>(effects.lock().get());
}

void AudioManager::SetMusicVolume(float volume) {
  if (auto* source = BackgroundTrackAudioSource())
    source->SetVolume(std::clamp(volume, 0.0F, 1.0F));
}

void AudioManager::SetSFXVolume(float volume) {
  if (auto* source = SFXAudioSource())
    source->SetVolume(std::clamp(volume, 0.0F, 1.0F));
}

void AudioManager::PlayButtonSound() {
  if (auto* source = SFXAudioSource()) {
    // Set on each press, because PlayPointsSound may have left its own clip in the shared source.
    source->clip = ButtonSound;
    source->Play();
  }
}

void AudioManager::PlayPointsSound() {
  if (auto* source = SFXAudioSource()) {
    source->clip = PointsSound;
    source->Play();
  }
}

}  // namespace quarzel
