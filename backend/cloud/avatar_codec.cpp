#include "backend/cloud/avatar_codec.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cstring>
#include <memory>

namespace quarzel {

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
