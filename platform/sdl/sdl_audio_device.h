#pragma once

#include <SDL2/SDL_mixer.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/engine/audio_device.h"

namespace quarzel {

// Plays clips through SDL2_mixer, one mixer channel per voice.
class SdlAudioDevice : public AudioDevice {
 public:
  ~SdlAudioDevice() override;
  // Null with `error` set when no audio device can be opened.
  static std::unique_ptr<SdlAudioDevice> Open(std::string& error);

  VoiceId Play(const AudioClipPtr& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;

 private:
  SdlAudioDevice() = default;
  struct Converted {
    std::weak_ptr<const AudioClip> clip;
    std::vector<Uint8> bytes;
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* ChunkFor(const AudioClipPtr& clip);
  int ChannelOf(VoiceId voice) const;

  int frequency = 44100;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  std::map<const AudioClip*, Converted> chunks;
  std::map<int, VoiceId> channelVoice;
  VoiceId last = 0;
};

}  // namespace quarzel
