/*
 * Plays one clip through the engine's audio device and keeps the voice id for later calls. A zero
 * id means nothing was started, and device calls are skipped when the engine has no device.
 */
#include "platform/engine/audio_source.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace quarzel {

void AudioSource::Start() {
  if (playOnAwake)
    Play();
}

void AudioSource::OnDestroy() {
  Stop();
}

void AudioSource::SetVolume(float value) {
  volume = std::clamp(value, 0.0F, 1.0F);
  if (voice != 0) {
    if (auto* device = GetEngine().Audio())
      device->SetVolume(voice, volume);
  }
}

void AudioSource::Play() {
  // Comes before the clip check, so Play without a clip still silences the source.
  Stop();
  if (!clip)
    return;
  if (auto* device = GetEngine().Audio())
    voice = device->Play(clip, volume, loop);
}

void AudioSource::Stop() {
  if (voice == 0)
    return;
  if (auto* device = GetEngine().Audio())
    device->Stop(voice);
  voice = 0;
}

bool AudioSource::IsPlaying() const {
  if (voice == 0)
    return false;
  const auto* device = GetEngine().Audio();
  return device != nullptr && device->IsPlaying(voice);
}

}  // namespace quarzel
