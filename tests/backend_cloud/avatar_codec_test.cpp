#include "backend/cloud/avatar_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  // A damaged PNG whose first data chunk is empty is refused, not read through null.
  const std::string emptyChunk =
      ReadFile(QUARZEL_SOURCE_DIR "/fuzz/corpus/avatar_picture/png_empty_first_idat.png");
  ASSERT_FALSE(emptyChunk.empty());
  EXPECT_FALSE(DecodeAvatarPicture(emptyChunk));
}

// A PNM header's numbers are read into an int by the decoder, and 16-bit samples are read
// past its buffer, so both are refused before it sees them; 8-bit PNM pictures still read.
TEST(AvatarCodec, RefusesPnmNumbersLongerThanAnIntOr16BitSamplesAndReadsOrdinaryOnes) {
  const std::string pixels(2 * 3 * 3, '\x80');
  struct Case {
    std::string header;
    bool reads;
  };
  const Case cases[] = {
      {"P6\n2 3\n255\n", true},           {"P6 # a comment\n2 3 255\n", true},
      {"P6\n0000000002 3\n255\n", false}, {"P6\n2 55555555555\n255\n", false},
      {"P6\n2 3\n99999999999\n", false},  {"P5 1 5 555\n", false},
      {"P6\n2 3\n65535\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeAvatarPicture(c.header + pixels).has_value(), c.reads) << c.header;
  for (const char* found : {"pnm_width_past_int.ppm", "pnm_16_bit_samples.pgm"}) {
    const std::string bytes =
        ReadFile(std::string(QUARZEL_SOURCE_DIR "/fuzz/corpus/avatar_picture/") + found);
    ASSERT_FALSE(bytes.empty()) << found;
    EXPECT_FALSE(DecodeAvatarPicture(bytes)) << found;
  }
}

// A PNG chunk that declares more bytes than the file holds is refused before the decoder
// sizes its buffer by it (a file of 118 bytes made it ask for 2 GiB); whole PNGs still read.
TEST(AvatarCodec, RefusesPngChunksLongerThanTheFile) {
  const std::string seeds = QUARZEL_SOURCE_DIR "/fuzz/corpus/avatar_picture/";
  const std::string lying = ReadFile(seeds + "png_chunk_longer_than_file.png");
  ASSERT_FALSE(lying.empty());
  EXPECT_FALSE(DecodeAvatarPicture(lying));
  for (const char* whole : {"rgba_4x3.png", "interlaced_9x7.png", "palette_2x2.png"}) {
    const std::string bytes = ReadFile(seeds + whole);
    ASSERT_FALSE(bytes.empty()) << whole;
    EXPECT_TRUE(DecodeAvatarPicture(bytes)) << whole;
    // Cut inside its data, the same file declares more than it holds.
    EXPECT_FALSE(DecodeAvatarPicture(bytes.substr(0, bytes.size() - 20))) << whole;
  }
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

// A JPEG whose Huffman table names more than the 256 symbols a table holds would have the
// decoder write the file's bytes past its arrays; such a file is refused before decoding.
TEST(AvatarCodec, RefusesHuffmanTablesOfMoreThan256Symbols) {
  const std::string found =
      ReadFile(QUARZEL_SOURCE_DIR "/fuzz/corpus/avatar_picture/huffman_counts_over_256.jpg");
  ASSERT_FALSE(found.empty());

  auto jpeg = EncodeAvatarJpeg(Gradient(16, 16));
  ASSERT_TRUE(jpeg);
  ASSERT_TRUE(DecodeAvatarPicture(*jpeg));
  const std::size_t dht = jpeg->find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  // The first table's counts of 15- and 16-bit codes: 255 + 255 symbols.
  std::string overfull = *jpeg;
  overfull[dht + 5 + 14] = static_cast<char>(0xFF);
  overfull[dht + 5 + 15] = static_cast<char>(0xFF);
  // A spare table (AC, slot 3, which no component uses) of 255 + 2 long codes in a segment
  // of its own: the decoder would write one symbol past its arrays and go on to decode
  // the picture as if nothing had happened.
  std::string spare = "\xFF\xC4";
  spare += static_cast<char>(0x01);  // length 2 + 17 + 257 = 276
  spare += static_cast<char>(0x14);
  spare += static_cast<char>(0x13);
  spare += std::string(14, '\0');
  spare += static_cast<char>(2);
  spare += static_cast<char>(0xFF);
  spare += std::string(257, '\0');
  std::string withSpare = *jpeg;
  withSpare.insert(dht, spare);

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a spare table of 257 symbols", withSpare},
      {"the file the fuzzer found", found},
      {"a table of 255 + 255 long codes", overfull},
      // The decoder skips fill bytes before a marker, so this is a JPEG to it as well.
      {"the same after fill bytes", "\xFF\xFF" + overfull},
      // What is missing reads as zeros; the counts present are already too many.
      {"cut inside the counts", overfull.substr(0, dht + 5 + 15)},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(DecodeAvatarPicture(c.bytes)) << c.what;
}

// The position of the Huffman table whose class-and-slot byte is `header` in the first
// DHT segment that defines it.
std::size_t HuffmanTableAt(const std::string& jpeg, int header) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  for (std::size_t dht = jpeg.find("\xFF\xC4"); dht != std::string::npos;
       dht = jpeg.find("\xFF\xC4", dht + 2)) {
    const std::size_t end = dht + 2 + (std::size_t{byte(dht + 2)} << 8 | byte(dht + 3));
    for (std::size_t table = dht + 4; table + 17 <= end && table + 17 <= jpeg.size();) {
      if (byte(table) == header)
        return table;
      std::size_t symbols = 0;
      for (std::size_t i = 1; i <= 16; ++i)
        symbols += byte(table + i);
      table += 17 + symbols;
    }
  }
  return std::string::npos;
}

// The decoder's tables hold whatever the heap held before until a DHT or DQT segment
// defines them, so a scan decoding with a table not defined yet reads leftovers as lookup
// tables (the fuzzer saw it index entry 4876 of 257). Such a file is refused; every valid
// JPEG, progressive, subsampled, grey or with restart markers, still decodes.
TEST(AvatarCodec, RefusesScansWithTablesNotDefinedYet) {
  const std::string seeds = QUARZEL_SOURCE_DIR "/fuzz/corpus/avatar_picture/";
  const auto jpeg = EncodeAvatarJpeg(Gradient(24, 16));
  ASSERT_TRUE(jpeg);
  const std::string progressive = ReadFile(seeds + "progressive_5x2.jpg");
  ASSERT_FALSE(progressive.empty());

  // Moves the table `header` to slot 3, which no scan of these files names.
  const auto moved = [](std::string bytes, int header) {
    const std::size_t table = HuffmanTableAt(bytes, header);
    EXPECT_NE(table, std::string::npos) << header;
    if (table != std::string::npos)
      bytes[table] = static_cast<char>((header & 0xF0) | 3);
    return bytes;
  };
  std::string unquantized = *jpeg;
  const std::size_t sof = unquantized.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  unquantized[sof + 12] = 3;  // the first component's quantization table

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case refused[] = {
      {"the file the fuzzer found", ReadFile(seeds + "huffman_table_never_defined.jpg")},
      {"a second one, a progressive DC scan", ReadFile(seeds + "dc_scan_table_never_defined.jpg")},
      {"a baseline scan without its AC table", moved(*jpeg, 0x11)},
      {"a baseline scan without its DC table", moved(*jpeg, 0x00)},
      // Defined again later in the file, but not before the scan that needs it.
      {"a progressive AC scan before its table", moved(progressive, 0x10)},
      {"a progressive DC scan without its table", moved(progressive, 0x01)},
      {"a component without its quantization table", unquantized},
  };
  for (const Case& c : refused) {
    ASSERT_FALSE(c.bytes.empty()) << c.what;
    EXPECT_FALSE(DecodeAvatarPicture(c.bytes)) << c.what;
  }

  for (const char* valid :
       {"baseline_4x3.jpg", "grey_3x3.jpg", "progressive_5x2.jpg", "progressive_restarts_40x24.jpg",
        "subsampled_17x9.jpg", "wide_1100x6.jpg"}) {
    const std::string bytes = ReadFile(seeds + valid);
    ASSERT_FALSE(bytes.empty()) << valid;
    EXPECT_TRUE(DecodeAvatarPicture(bytes)) << valid;
  }
  ASSERT_TRUE(DecodeAvatarPicture(*jpeg));
}

}  // namespace
}  // namespace quarzel
