#include "backend/cloud/avatar_codec.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace quarzel {
namespace {

// The stb decoder the game links (2.27) builds a Huffman table from the 16 code counts of
// a JPEG's DHT segment without checking that they name at most the 256 symbols its arrays
// hold, so a hostile file writes its own bytes past them. Every DHT segment's tables are
// checked here first, wherever one could begin: stb skips bytes it does not understand
// between segments, so a walk over well-formed segments alone could miss one it reads.
bool HuffmanTablesFit(const stbi_uc* data, std::size_t size) {
  // stb reads a byte past the end as 0.
  const auto byte = [&](std::size_t i) -> long { return i < size ? data[i] : 0; };
  for (std::size_t at = 0; at + 4 <= size; ++at) {
    if (data[at] != 0xFF || data[at + 1] != 0xC4)
      continue;
    long left = (byte(at + 2) << 8 | byte(at + 3)) - 2;
    std::size_t table = at + 4;
    // As stb reads the segment: one table after another while the length lasts.
    while (left > 0 && table < size) {
      if ((data[table] >> 4) > 1 || (data[table] & 15) > 3)
        break;  // stb refuses the file here
      long symbols = 0;
      for (std::size_t i = 1; i <= 16; ++i)
        symbols += byte(table + i);
      if (symbols > 256)
        return false;
      left -= 17 + symbols;
      table += 17 + static_cast<std::size_t>(symbols);
    }
  }
  return true;
}

// stb takes a file for a JPEG when it opens with 0xFF, any fill 0xFF bytes, then 0xD8.
bool IsJpeg(const stbi_uc* data, std::size_t size) {
  if (size == 0 || data[0] != 0xFF)
    return false;
  std::size_t at = 1;
  while (at < size && data[at] == 0xFF)
    ++at;
  return at < size && data[at] == 0xD8;
}

bool IsPng(const stbi_uc* data, std::size_t size) {
  static constexpr stbi_uc signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

// stb (2.27) grows its buffer for a PNG's image data to the length a data chunk declares
// before it knows whether that many bytes follow, so a file of a hundred bytes can make it
// ask for 2 GiB. A chunk that declares more than the file holds is refused here instead;
// stb fails on such a file anyway, once it finds the bytes missing.
bool ChunksFit(const stbi_uc* data, std::size_t size) {
  std::size_t at = 8;
  while (at + 8 <= size) {
    const std::uint32_t length = std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                 std::uint32_t{data[at + 2]} << 8 | data[at + 3];
    if (length > size - at - 8)
      return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0)
      return true;  // stb reads no further
    at += 8 + static_cast<std::size_t>(length) + 4;
  }
  return true;
}

}  // namespace

std::optional<std::string> EncodeAvatarJpeg(const Picture& picture) {
  if (picture.Empty() || picture.Width() > kMaxAvatarSide || picture.Height() > kMaxAvatarSide)
    return std::nullopt;
  std::string out;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  const int ok = stbi_write_jpg_to_func(append, &out, picture.Width(), picture.Height(), 4,
                                        picture.Pixels().data(), kAvatarJpegQuality);
  if (ok == 0 || out.empty())
    return std::nullopt;
  return out;
}

std::optional<Picture> DecodeAvatarPicture(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
    return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  if (IsJpeg(data, bytes.size()) && !HuffmanTablesFit(data, bytes.size()))
    return std::nullopt;
  if (IsPng(data, bytes.size()) && !ChunksFit(data, bytes.size()))
    return std::nullopt;
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0 || width <= 0 ||
      height <= 0 || width > kMaxAvatarSide || height > kMaxAvatarSide)
    return std::nullopt;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels)
    return std::nullopt;
  Picture picture(width, height);
  std::memcpy(picture.MutablePixels().data(), pixels.get(),
              static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return picture;
}

}  // namespace quarzel
