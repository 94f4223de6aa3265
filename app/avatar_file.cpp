/*
 * Turns a file picked by the player into a picture of bounded size. Checks on the file itself come
 * first, then the whole file is read, decoded and shrunk by averaging. Each failure returns none
 * with a message in `error`, which a success leaves untouched.
 */
#include "app/avatar_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "backend/cloud/avatar_codec.h"

namespace quarzel {

Picture ScaleToFit(const Picture& source, int maxSide) {
  const int w = source.Width();
  const int h = source.Height();
  if (source.Empty() || maxSide <= 0 || std::max(w, h) <= maxSide)
    return source;
  // A 4000 x 3000 source with maxSide 1024 gives k = 0.256 and an output of 1024 x 768.
  const double k = static_cast<double>(maxSide) / std::max(w, h);
  // The lower bound matters for thin pictures: 5000 x 1 would scale to a height of 0.2, which
  // rounds to 0.
  const int dw = std::clamp(static_cast<int>(std::lround(w * k)), 1, maxSide);
  const int dh = std::clamp(static_cast<int>(std::lround(h * k)), 1, maxSide);
  Picture out(dw, dh);
  const auto& src = source.Pixels();
  auto& dst = out.MutablePixels();
  // Each output pixel averages the source pixels under it, colour weighted by alpha, so a
  // large photo shrinks without the shimmer of point sampling.
  for (int y = 0; y < dh; ++y) {
    // Neighbouring ranges meet without gap or overlap: 5 source rows onto 2 give 0 to 2 and 2 to
    // 5, ends excluded. The product is taken in 64 bits so it cannot overflow.
    const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * h / dh);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * h / dh));
    for (int x = 0; x < dw; ++x) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * w / dw);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * w / dw));
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const std::size_t row = static_cast<std::size_t>(sy) * static_cast<std::size_t>(w);
        for (int sx = x0; sx < x1; ++sx) {
          const std::size_t i = (row + static_cast<std::size_t>(sx)) * 4;
          const double alpha = src[i + 3];
          r += src[i] * alpha;
          g += src[i + 1] * alpha;
          b += src[i + 2] * alpha;
          a += alpha;
        }
      }
      const double count = static_cast<double>(y1 - y0) * (x1 - x0);
      const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(dw) +
                             static_cast<std::size_t>(x)) *
                            4;
      // Colour is divided by the summed alpha but alpha by the pixel count: an opaque red pixel
      // beside a clear one gives full red at alpha 128. Where all are clear, the division is
      // skipped.
      if (a > 0) {
        dst[o] = static_cast<std::uint8_t>(std::lround(r / a));
        dst[o + 1] = static_cast<std::uint8_t>(std::lround(g / a));
        dst[o + 2] = static_cast<std::uint8_t>(std::lround(b / a));
      }
      dst[o + 3] = static_cast<std::uint8_t>(std::lround(a / count));
    }
  }
  return out;
}

std::optional<Picture> LoadAvatarFile(const std::string& path, std::string& error, int maxSide) {
  std::error_code ec;
  // The error_code form reports a missing path as false instead of throwing, and folders are
  // refused too.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "That picture could not be opened";
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size == 0) {
    error = "That picture could not be opened";
    return std::nullopt;
  }
  if (size > kMaxAvatarFileBytes) {
    error = "That picture is too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened ends up here, with its fail bit set and no end-of-file bit.
  if (!in.good() && !in.eof()) {
    error = "That picture could not be opened";
    return std::nullopt;
  }
  std::optional<Picture> picture = DecodeAvatarPicture(bytes);
  if (!picture) {
    error = "That file is not a picture the game can read";
    return std::nullopt;
  }
  return ScaleToFit(*picture, maxSide);
}

}  // namespace quarzel
