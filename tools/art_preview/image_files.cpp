/*
 * Saves pictures as PNG through stb and audio clips as WAV with a header written field by field;
 * both return false when the file cannot be written. The small put functions send the lowest byte
 * first, as WAV requires, whatever the machine's own byte order. The stb implementation macro may
 * be defined in only one source file of a program, or its functions would be defined twice.
 */
#include "tools/art_preview/image_files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>
#include <fstream>

namespace quarzel::tools {

bool WritePng(const std::filesystem::path& file, const Picture& picture) {
  if (picture.Empty()) {
    return false;
  }
  // Four bytes per pixel and rows without padding, hence a stride of width * 4.
  return stbi_write_png(file.c_str(), picture.Width(), picture.Height(), 4, picture.Pixels().data(),
                        picture.Width() * 4) != 0;
}

namespace {

void Put32(std::ofstream& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v & 0xFFU), static_cast<char>((v >> 8U) & 0xFFU),
                         static_cast<char>((v >> 16U) & 0xFFU),
                         static_cast<char>((v >> 24U) & 0xFFU)};
  out.write(bytes, 4);
}

void Put16(std::ofstream& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFFU), static_cast<char>((v >> 8U) & 0xFFU)};
  out.write(bytes, 2);
}

}  // namespace

bool WriteWav(const std::filesystem::path& file, const AudioClip& clip) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    return false;
  }
  const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2U);
  const auto channels = static_cast<std::uint16_t>(clip.channels);
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
  out.write("RIFF", 4);
  // Counts everything after this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the data
  // header, then the samples.
  Put32(out, 36U + dataBytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, channels);
  Put32(out, rate);
  // Bytes per second; 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
  Put32(out, rate * channels * 2U);
  Put16(out, static_cast<std::uint16_t>(channels * 2U));
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, dataBytes);
  for (const std::int16_t s : clip.samples) {
    Put16(out, static_cast<std::uint16_t>(s));
  }
  return static_cast<bool>(out);
}

}  // namespace quarzel::tools
