#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/picture.h"

namespace quarzel {

// Longest side of a picture the player picks for their avatar; larger ones are scaled down.
inline constexpr int kMaxAvatarUploadSide = 1024;
// A picked file larger than this is not read: no avatar needs it, and it could be anything.
inline constexpr std::uintmax_t kMaxAvatarFileBytes = std::uintmax_t{64} * 1024 * 1024;

// The picture in the image file at `path`, scaled to at most `maxSide` pixels on its longer
// side with its aspect ratio kept. None, with `error` for the player, when the file cannot
// be read or is not a picture.
std::optional<Picture> LoadAvatarFile(const std::string& path, std::string& error,
                                      int maxSide = kMaxAvatarUploadSide);

// The picture laid on an opaque ground: stored avatars are JPEG, which keeps no
// transparency and would turn see-through corners black.
Picture FlattenOnto(const Picture& source, Color ground);

// The picture averaged down to fit `maxSide` on its longer side (at least 1 x 1); a picture
// that already fits comes back unchanged.
Picture ScaleToFit(const Picture& source, int maxSide);

}  // namespace quarzel
