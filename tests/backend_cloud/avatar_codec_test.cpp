#include "backend/cloud/avatar_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quarzel {
namespace {

Picture Gradient(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      p.SetPixel(x, y,
                 Color{static_cast<std::uint8_t>(x * 255 / w),
                       static_cast<std::uint8_t>(y * 255 / h), 128, 255});
  }
  return p;
}

TEST(AvatarCodec, JpegRoundTripKeepsSizeAndColours) {
  const Picture original = Gradient(100, 60);
  const auto jpeg = EncodeAvatarJpeg(original);
  ASSERT_TRUE(jpeg);
  ASSERT_GE(jpeg->size(), 4U);
  EXPECT_EQ(static_cast<unsigned char>((*jpeg)[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>((*jpeg)[1]), 0xD8);
  const auto decoded = DecodeAvatarPicture(*jpeg);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Width(), 100);
  EXPECT_EQ(decoded->Height(), 60);
  EXPECT_EQ(decoded->Pixels().size(), 100U * 60U * 4U);
  const Color c = decoded->GetPixel(50, 30);
  EXPECT_NEAR(c.r, 127, 12);
  EXPECT_NEAR(c.g, 127, 12);
  EXPECT_NEAR(c.b, 128, 12);
  EXPECT_EQ(c.a, 255);
}

TEST(AvatarCodec, RefusesEmptyGarbageAndHugeClaims) {
  EXPECT_FALSE(EncodeAvatarJpeg(Picture{}));
  EXPECT_FALSE(DecodeAvatarPicture(""));
  EXPECT_FALSE(DecodeAvatarPicture("definitely not a picture"));
  // A JPEG whose frame header claims 60000 x 60000 pixels is refused before decoding.
  auto jpeg = EncodeAvatarJpeg(Gradient(16, 16));
  ASSERT_TRUE(jpeg);
  const std::size_t sof = jpeg->find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  (*jpeg)[sof + 5] = static_cast<char>(0xEA);
  (*jpeg)[sof + 6] = static_cast<char>(0x60);
  (*jpeg)[sof + 7] = static_cast<char>(0xEA);
  (*jpeg)[sof + 8] = static_cast<char>(0x60);
  EXPECT_FALSE(DecodeAvatarPicture(*jpeg));
}

}  // namespace
}  // namespace quarzel
