// Avatar pictures come from other players: the game decodes every downloaded avatar, and a
// picked file goes through the same decoder, is scaled down, laid on white and encoded as
// the JPEG that is uploaded. This target runs each input through that whole path and
// checks what the later steps rely on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/avatar_file.h"
#include "backend/cloud/avatar_codec.h"

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
}

bool WellFormed(const quarzel::Picture& picture, int maxSide) {
  return picture.Width() > 0 && picture.Height() > 0 && picture.Width() <= maxSide &&
         picture.Height() <= maxSide &&
         picture.Pixels().size() == static_cast<std::size_t>(picture.Width()) *
                                        static_cast<std::size_t>(picture.Height()) * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarzel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<Picture> decoded = DecodeAvatarPicture(bytes);
  if (!decoded)
    return 0;
  Require(WellFormed(*decoded, kMaxAvatarSide));

  const Picture picked = ScaleToFit(*decoded, kMaxAvatarUploadSide);
  Require(WellFormed(picked, kMaxAvatarUploadSide));
  const Picture flat = FlattenOnto(picked, Color{255, 255, 255, 255});
  Require(flat.Width() == picked.Width() && flat.Height() == picked.Height());

  // What is uploaded must come back as a picture of the same size.
  const std::optional<std::string> jpeg = EncodeAvatarJpeg(flat);
  Require(jpeg.has_value());
  const std::optional<Picture> again = DecodeAvatarPicture(*jpeg);
  Require(again && again->Width() == flat.Width() && again->Height() == flat.Height());
  return 0;
}
