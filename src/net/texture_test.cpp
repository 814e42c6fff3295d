#include "net/texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "core/testing/gui_recorder.h"

namespace corvind::net {
namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put_chunk(std::string& out, const std::string& type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A PNG of 16-bit RGBA samples (colour type 6, depth 16): every sample of
// pixel (x, y) is 0x1000 * (x + 1) + y plus the channel, alpha 0x80FF.
std::string png_rgba16(int width, int height) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < width; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        const int sample = channel == 3 ? 0x80FF : 0x1000 * (x + 1) + y + channel;
        raw.push_back(static_cast<char>(sample >> 8));
        raw.push_back(static_cast<char>(sample & 0xFF));
      }
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x10\x06\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return png;
}

// 24-bit BMP, 2x2, rows stored bottom-up: top row red, blue; bottom row green, white.
std::string bmp_2x2() {
  auto le32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string bmp = "BM";
  le32(bmp, 54 + 16);
  le32(bmp, 0);
  le32(bmp, 54);
  le32(bmp, 40);
  le32(bmp, 2);
  le32(bmp, 2);
  bmp += std::string("\x01\x00\x18\x00", 4);  // one plane, 24 bits
  for (int i = 0; i < 6; ++i) le32(bmp, 0);
  bmp += std::string("\x00\xFF\x00" "\xFF\xFF\xFF" "\x00\x00", 8);  // bottom row, BGR + padding
  bmp += std::string("\x00\x00\xFF" "\xFF\x00\x00" "\x00\x00", 8);  // top row
  return bmp;
}

std::string jpeg_8x4() {
  std::string pixels(8 * 4 * 3, '\x80');
  std::string out;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
      },
      &out, 8, 4, 3, pixels.data(), 90);
  return out;
}

TEST(TextureFromBytes, DecodesEachFormatToStraightEightBitRgba) {
  auto recorder = std::make_shared<testing::GuiRecorder>();
  const GuiHandle gui = testing::recording_gui(recorder);

  const auto png = texture_from_bytes(*gui, "ad-left", png_rgba16(3, 2));
  ASSERT_TRUE(png.has_value());
  const Texture& t = **png;
  EXPECT_EQ(t.name, "ad-left");
  EXPECT_EQ(t.width, 3);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.filter, TextureFilter::Linear);
  ASSERT_EQ(t.rgba.size(), 3u * 2u * 4u);
  // Pixel (2, 1): high bytes of its 16-bit samples, alpha left unmultiplied.
  const std::size_t at = (1 * 3 + 2) * 4;
  EXPECT_EQ(t.rgba[at + 0], 0x30);
  EXPECT_EQ(t.rgba[at + 1], 0x30);
  EXPECT_EQ(t.rgba[at + 3], 0x80);

  const auto bmp = texture_from_bytes(*gui, "event-summer", bmp_2x2());
  ASSERT_TRUE(bmp.has_value());
  const std::vector<std::uint8_t> expected = {255, 0,   0,   255, 0,   0,   255, 255,
                                              0,   255, 0,   255, 255, 255, 255, 255};
  EXPECT_EQ((*bmp)->rgba, expected);

  const auto jpeg = texture_from_bytes(*gui, "ad-right", jpeg_8x4());
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ((*jpeg)->width, 8);
  EXPECT_EQ((*jpeg)->height, 4);
  EXPECT_EQ((*jpeg)->rgba.size(), 8u * 4u * 4u);

  // One texture per call, a repeated name included.
  const auto again = texture_from_bytes(*gui, "ad-left", png_rgba16(3, 2));
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->get(), png->get());
  EXPECT_EQ(recorder->textures().size(), 4u);
}

TEST(TextureFromBytes, AnythingButADecodablePictureGivesNone) {
  const std::string png = png_rgba16(4, 4);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"error page", "<!DOCTYPE html><html><body>502 Bad Gateway</body></html>"},
      {"empty", ""},
      {"truncated png", png.substr(0, png.size() / 2)},
      {"png signature only", png.substr(0, 8)},
      {"text starting like a bmp", "BMW parts catalogue"},
      {"gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13)},
  };
  auto recorder = std::make_shared<testing::GuiRecorder>();
  const GuiHandle gui = testing::recording_gui(recorder);
  for (const Case& c : cases) {
    EXPECT_FALSE(texture_from_bytes(*gui, "ad-left", c.bytes).has_value()) << c.what;
  }
  EXPECT_TRUE(recorder->textures().empty());
}

}  // namespace
}  // namespace corvind::net
