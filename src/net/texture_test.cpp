/*
 * Tests texture_from_bytes against a recording GUI. png_rgba16 builds a 16-bit RGBA PNG by hand
 * with zlib, so the expected pixel bytes can be worked out exactly. The tests check the texture's
 * name, size, filter and pixels, that each call records a new texture, and that undecodable bytes
 * record none.
 */
#include "net/texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/testing/gui_recorder.h"
#include "net/picture.h"

namespace corvind::net {
namespace {

// Appends v big-endian, the byte order of PNG lengths and header fields.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Writes a chunk's length, type and data, then a CRC-32 over the type and data only.
void put_chunk(std::string& out, const std::string& type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
}

// A PNG of 16-bit RGBA samples (colour type 6, depth 16): every sample of
// pixel (x, y) is 0x1000 * (x + 1) + y plus the channel, alpha 0x80FF.
std::string png_rgba16(int width, int height) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Each scanline starts with its filter type byte, and 0 leaves the row unfiltered.
    raw.push_back('\0');  // no filter
    for (int x = 0; x < width; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        const int sample = channel == 3 ? 0x80FF : 0x1000 * (x + 1) + y + channel;
        raw.push_back(static_cast<char>(sample >> 8));
        raw.push_back(static_cast<char>(sample & 0xFF));
      }
    }
  }
  // compressBound gives the largest size compress can produce. The buffer is cut to the real size
  // afterwards.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  // Bit depth 16, colour type 6, then compression, filter and interlace methods, each 0.
  header += std::string("\x10\x06\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return png;
}

// The formats themselves are decode_picture's; here the texture around them.
TEST(TextureFromBytes, MakesANamedTextureOfTheDecodedPicture) {
  auto recorder = std::make_shared<testing::GuiRecorder>();
  const GuiHandle gui = testing::recording_gui(recorder);
  const std::string bytes = png_rgba16(3, 2);

  const auto png = texture_from_bytes(*gui, "ad-left", bytes);
  ASSERT_TRUE(png.has_value());
  const Texture& t = **png;
  EXPECT_EQ(t.name, "ad-left");
  EXPECT_EQ(t.width, 3);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.filter, TextureFilter::Linear);
  EXPECT_EQ(t.rgba, decode_picture(bytes)->rgba);
  // Pixel (2, 1): high bytes of its 16-bit samples, alpha left unmultiplied.
  const std::size_t at = (1 * 3 + 2) * 4;
  // Pixel (2, 1) has red 0x1000 * 3 + 1 = 0x3001 and green 0x3002, both with high byte 0x30. Alpha
  // 0x80FF gives 0x80.
  EXPECT_EQ(t.rgba[at + 0], 0x30);
  EXPECT_EQ(t.rgba[at + 1], 0x30);
  EXPECT_EQ(t.rgba[at + 3], 0x80);

  // One texture per call, a repeated name included; the filter as asked.
  const auto again = texture_from_bytes(*gui, "ad-left", bytes, TextureFilter::Nearest);
  ASSERT_TRUE(again.has_value());
  // Different objects, though both calls used the same name.
  EXPECT_NE(again->get(), png->get());
  EXPECT_EQ((*again)->filter, TextureFilter::Nearest);
  EXPECT_EQ(recorder->textures().size(), 2u);
}

TEST(TextureFromBytes, UndecodableBytesMakeNoTexture) {
  const std::string png = png_rgba16(4, 4);
  const std::string cases[] = {
      "<!DOCTYPE html><html><body>502 Bad Gateway</body></html>",
      "",
      png.substr(0, png.size() / 2),
  };
  auto recorder = std::make_shared<testing::GuiRecorder>();
  const GuiHandle gui = testing::recording_gui(recorder);
  for (const std::string& bytes : cases)
    EXPECT_FALSE(texture_from_bytes(*gui, "ad-left", bytes).has_value()) << bytes.size();
  // No texture is recorded for any of the cases, not just the last one.
  EXPECT_TRUE(recorder->textures().empty());
}

}  // namespace
}  // namespace corvind::net
