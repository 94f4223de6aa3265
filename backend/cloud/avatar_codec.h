#pragma once

#include <optional>
#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

// JPEG quality of stored avatars: the usual encoder default.
inline constexpr int kAvatarJpegQuality = 75;
// A picture larger than this on either side is refused before decoding, so a hostile
// file cannot make the game allocate gigabytes.
inline constexpr int kMaxAvatarSide = 8192;

// The picture as JPEG bytes (alpha dropped); none when the picture is empty.
std::optional<std::string> EncodeAvatarJpeg(const Picture& picture);
// A JPEG (or any picture format the decoder reads) as 32-bit RGBA at its own size.
std::optional<Picture> DecodeAvatarPicture(const std::string& bytes);

}  // namespace quarzel
