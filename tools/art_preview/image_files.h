/*
 * Declares the two file writers for generated pictures and sounds; both return whether the file
 * was written.
 */
#pragma once

#include <filesystem>

#include "platform/engine/audio_clip.h"
#include "platform/engine/picture.h"

namespace quarzel::tools {

bool WritePng(const std::filesystem::path& file, const Picture& picture);
// 16-bit PCM RIFF/WAVE.
bool WriteWav(const std::filesystem::path& file, const AudioClip& clip);

}  // namespace quarzel::tools
