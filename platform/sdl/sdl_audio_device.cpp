/*
 * Converts clips to the mixer's output format and plays them on mixer channels, one voice id for
 * each start. Play gets its sound from ChunkFor, which keeps conversions cached by clip address,
 * and notes the voice in channelVoice. Stop, SetVolume and IsPlaying look the channel up by voice,
 * so a voice whose channel has been given to a newer one is no longer found and cannot disturb it.
 */
#include "platform/sdl/sdl_audio_device.h"

#include <algorithm>
#include <cstring>

namespace quarzel {

SdlAudioDevice::~SdlAudioDevice() {
  Mix_HaltChannel(-1);
  for (auto& [key, c] : chunks)
    Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error) {
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    error = Mix_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  // The spec is read back from the device because ChunkFor converts to these values.
  Mix_QuerySpec(&device->frequency, &device->format, &device->channels);
  Mix_AllocateChannels(16);
  return device;
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const AudioClipPtr& clip) {
  if (auto it = chunks.find(clip.get()); it != chunks.end()) {
    // An address can be reused by a new clip once the old one is gone; the weak pointer tells
    // whether the entry still belongs to this clip.
    if (it->second.clip.lock() == clip)
      return it->second.chunk;
    Mix_FreeChunk(it->second.chunk);
    chunks.erase(it);
  }
  if (clip->samples.empty())
    return nullptr;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->channels), clip->sampleRate,
                        format, static_cast<Uint8>(channels), frequency) < 0) {
    return nullptr;
  }
  const std::size_t inBytes = clip->samples.size() * sizeof(std::int16_t);
  Converted converted;
  converted.clip = clip;
  // SDL converts in place, so the buffer must hold len_mult times the input.
  converted.bytes.resize(inBytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(converted.bytes.data(), clip->samples.data(), inBytes);
  cvt.buf = converted.bytes.data();
  cvt.len = static_cast<int>(inBytes);
  if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0)
    return nullptr;
  const int length = cvt.needed != 0 ? cvt.len_cvt : cvt.len;
  converted.bytes.resize(static_cast<std::size_t>(length));
  converted.chunk = Mix_QuickLoad_RAW(converted.bytes.data(), static_cast<Uint32>(length));
  if (converted.chunk == nullptr)
    return nullptr;
  Mix_Chunk* chunk = converted.chunk;
  // The chunk points into `bytes` rather than owning a copy; moving the vector keeps its buffer,
  // so the pointer stays valid.
  chunks[clip.get()] = std::move(converted);
  return chunk;
}

VoiceId SdlAudioDevice::Play(const AudioClipPtr& clip, float volume, bool loop) {
  if (!clip)
    return 0;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (chunk == nullptr)
    return 0;
  const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0)
    return 0;
  Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0F, 1.0F) * MIX_MAX_VOLUME));
  channelVoice[channel] = ++last;
  return last;
}

int SdlAudioDevice::ChannelOf(VoiceId voice) const {
  for (const auto& [channel, v] : channelVoice) {
    if (v == voice)
      return channel;
  }
  return -1;
}

void SdlAudioDevice::Stop(VoiceId voice) {
  const int channel = ChannelOf(voice);
  if (channel < 0)
    return;
  Mix_HaltChannel(channel);
  channelVoice.erase(channel);
}

void SdlAudioDevice::SetVolume(VoiceId voice, float volume) {
  const int channel = ChannelOf(voice);
  if (channel >= 0)
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0F, 1.0F) * MIX_MAX_VOLUME));
}

bool SdlAudioDevice::IsPlaying(VoiceId voice) const {
  const int channel = ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace quarzel
