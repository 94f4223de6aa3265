#include "backend/cloud/avatar_codec.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace quarzel {
namespace {

// The stb decoder the game links (2.27) trusts a JPEG's tables in two ways that a hostile
// file (any avatar another player uploads) turns into out-of-bounds accesses:
// - it builds a Huffman table from the 16 code counts of a DHT segment without checking
//   that they name at most the 256 symbols its arrays hold, so the file's bytes are
//   written past them;
// - its decoder state is allocated without being cleared, so a scan that decodes with a
//   Huffman table no DHT segment has defined yet reads the leftovers of earlier heap use
//   as lookup tables and indexes its arrays with them (seen reading entry 4876 of 257).
// So the stream is walked here the way stb walks it, and refused before stb sees it when
// a table is too large or a scan needs a table (or a quantization table, whose leftovers
// would become pixels) that is not defined yet. The walk follows stb's reading up to
// where stb gives up on the file, so every scan stb decodes is checked; a valid JPEG
// defines every table before the scans that use it and passes.
class JpegTableWalk {
 public:
  JpegTableWalk(const stbi_uc* data, std::size_t size) : data_(data), size_(size) {}

  bool Sound() {
    if (Marker() != 0xD8)
      return false;
    // Before the frame header stb steps over bytes that open no marker.
    int marker = Marker();
    while (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) {
      if (!Segment(marker))
        return false;
      marker = Marker();
      while (marker == kNoMarker) {
        if (at_ >= size_)
          return false;
        marker = Marker();
      }
    }
    if (!Frame(marker == 0xC2))
      return false;
    // After it, every segment must follow the one before.
    for (marker = Marker(); marker != 0xD9; marker = Marker()) {
      if (marker == 0xDA) {
        if (!Scan())
          return false;
        SkipEntropyCodedData();
      } else if (marker == 0xDC) {  // DNL
        if (Get16() != 4 || Get16() != height_)
          return false;
      } else if (!Segment(marker)) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr int kNoMarker = 0xFF;

  struct Component {
    int id = 0;
    int quantization = 0;
  };

  // As stb reads: a byte past the end is 0 and the position stays.
  int Get8() { return at_ < size_ ? data_[at_++] : 0; }
  int Get16() {
    const int high = Get8();
    return high << 8 | Get8();
  }

  int Marker() {
    if (pending_ != kNoMarker)
      return std::exchange(pending_, kNoMarker);
    int x = Get8();
    if (x != 0xFF)
      return kNoMarker;
    while (x == 0xFF)
      x = Get8();
    return x;
  }

  // The segments stb reads outside a frame and scan headers; false where it gives up.
  bool Segment(int marker) {
    if (marker == 0xDD) {  // DRI: its length, then the restart interval
      const bool sound = Get16() == 4;
      Get16();
      return sound;
    }
    if (marker == 0xDB) {  // DQT
      int left = Get16() - 2;
      while (left > 0) {
        const int q = Get8();
        if ((q >> 4) > 1 || (q & 15) > 3)
          return false;
        const int bytes = (q >> 4) != 0 ? 128 : 64;
        at_ += static_cast<std::size_t>(bytes);
        quantizationDefined_[q & 15] = true;
        left -= bytes + 1;
      }
      return left == 0;
    }
    if (marker == 0xC4) {  // DHT
      int left = Get16() - 2;
      while (left > 0) {
        const int q = Get8();
        const int kind = q >> 4;
        const int slot = q & 15;
        if (kind > 1 || slot > 3)
          return false;
        int symbols = 0;
        for (int i = 0; i < 16; ++i)
          symbols += Get8();
        if (symbols > 256)
          return false;
        at_ += static_cast<std::size_t>(symbols);
        // stb may still refuse the code lengths; then it decodes nothing more anyway.
        huffmanDefined_[kind][slot] = true;
        left -= 17 + symbols;
      }
      return left == 0;
    }
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {  // APPn, COM
      const int length = Get16();
      if (length < 2)
        return false;
      at_ += static_cast<std::size_t>(length - 2);
      return true;
    }
    return false;
  }

  bool Frame(bool progressive) {
    progressive_ = progressive;
    const int length = Get16();
    if (length < 11 || Get8() != 8)
      return false;
    height_ = Get16();
    const int width = Get16();
    const int count = Get8();
    if (height_ == 0 || width == 0 || (count != 1 && count != 3 && count != 4) ||
        length != 8 + 3 * count)
      return false;
    components_.resize(static_cast<std::size_t>(count));
    for (Component& c : components_) {
      c.id = Get8();
      const int sampling = Get8();
      c.quantization = Get8();
      if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 ||
          (sampling & 15) > 4 || c.quantization > 3)
        return false;
    }
    return true;
  }

  // A scan header, and whether every table the scan decodes with is defined.
  bool Scan() {
    const int length = Get16();
    const int count = Get8();
    if (count < 1 || count > 4 || count > static_cast<int>(components_.size()) ||
        length != 6 + 2 * count)
      return false;
    struct Selected {
      const Component* component;
      int dc;
      int ac;
    };
    std::array<Selected, 4> selected{};
    for (int i = 0; i < count; ++i) {
      const int id = Get8();
      const int tables = Get8();
      const auto found = std::find_if(components_.begin(), components_.end(),
                                      [&](const Component& c) { return c.id == id; });
      if (found == components_.end() || (tables >> 4) > 3 || (tables & 15) > 3)
        return false;
      selected[static_cast<std::size_t>(i)] = {&*found, tables >> 4, tables & 15};
    }
    const int start = Get8();
    const int end = Get8();
    const int approximation = Get8();
    const int high = approximation >> 4;
    const int low = approximation & 15;
    bool dc = true;
    bool ac = true;
    if (progressive_) {
      if (start > 63 || end > 63 || start > end || high > 13 || low > 13)
        return false;
      // One component past the DC coefficient is an AC scan; anything else is a DC scan,
      // which stb refuses unless it holds the DC coefficient alone and which needs no
      // table when it refines.
      dc = !(count == 1 && start > 0);
      if (dc && end != 0)
        return false;
      ac = !dc;
      dc = dc && high == 0;
    } else if (start != 0 || high != 0 || low != 0) {
      return false;
    }
    for (int i = 0; i < count; ++i) {
      const Selected& s = selected[static_cast<std::size_t>(i)];
      if (!quantizationDefined_[s.component->quantization] || (dc && !huffmanDefined_[0][s.dc]) ||
          (ac && !huffmanDefined_[1][s.ac]))
        return false;
    }
    return true;
  }

  // stb's bit reader stops at the first marker other than a restart marker (0xFF 0x00 is a
  // data byte 0xFF); if it stops short of one, the next marker it finds is that one or it
  // gives up on the file.
  void SkipEntropyCodedData() {
    while (at_ < size_) {
      if (Get8() != 0xFF)
        continue;
      int c = Get8();
      while (c == 0xFF)
        c = Get8();
      if (c != 0 && (c < 0xD0 || c > 0xD7)) {
        pending_ = c;
        return;
      }
    }
  }

  const stbi_uc* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  int pending_ = kNoMarker;
  bool progressive_ = false;
  int height_ = 0;
  std::vector<Component> components_;
  std::array<std::array<bool, 4>, 2> huffmanDefined_{};
  std::array<bool, 4> quantizationDefined_{};
};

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

bool IsPnmSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// stb (2.27) reads a PNM header in two ways a hostile file turns into faults:
// - its three numbers (width, height, largest value) go into an int with no bound, so a
//   long number overflows it, which is undefined behaviour;
// - a largest value over 255 makes 16-bit samples, which it converts to the four channels
//   asked for as if they were 8-bit and then reads as 16-bit, past the end of its buffer.
// So the header is read here first the way stb reads it, and refused when a number has
// more digits than an int always holds or the samples are 16-bit; 8-bit PNM still reads.
bool PnmHeaderSound(const stbi_uc* data, std::size_t size) {
  if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6'))
    return true;
  std::size_t at = 2;
  const auto next = [&] { return at < size ? static_cast<char>(data[at++]) : '\0'; };
  char c = next();
  int value = 0;
  for (int number = 0; number < 3; ++number) {
    for (;;) {
      while (at < size && IsPnmSpace(c))
        c = next();
      if (at >= size || c != '#')
        break;
      while (at < size && c != '\n' && c != '\r')
        c = next();
    }
    int digits = 0;
    value = 0;
    while (at < size && c >= '0' && c <= '9') {
      if (++digits > 9)
        return false;
      value = value * 10 + (c - '0');
      c = next();
    }
  }
  return value <= 255;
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
  if (IsJpeg(data, bytes.size()) && !JpegTableWalk(data, bytes.size()).Sound())
    return std::nullopt;
  if (IsPng(data, bytes.size()) && !ChunksFit(data, bytes.size()))
    return std::nullopt;
  if (!PnmHeaderSound(data, bytes.size()))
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
