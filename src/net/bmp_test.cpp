/*
 * Tests decode_bmp by writing BMP files byte by byte from a BmpSpec and comparing each decoded
 * RGBA pixel with what the spec implies. Single header fields of known-good files are then patched
 * to check each refusal, and fixture files are compared against reference RGBA dumps. write_bmp
 * emits the file header, info header, any masks, palette and padded rows in that order; with_u32
 * and with_u16 alter one field of a copy. Bytes decoded or refused by decode_bmp are also passed
 * to decode_picture, which must agree.
 */
#include "net/bmp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_read.h"
#include "net/picture.h"

namespace corvind::net {
namespace {

using Rgba = std::array<int, 4>;

// Compression codes as the BMP format numbers them, written into the header's compression field.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4, kPng = 5,
                        kAlphaBitfields = 6;

// ---- BMPs written here, field by field ---------------------------------------

struct BmpSpec {
  std::uint32_t header = 40;  // 12 (OS/2), 40, 52, 56, 108 (V4) or 124 (V5)
  unsigned bits = 24;
  std::uint32_t compression = kRgb;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha; where the header has room
  std::vector<Rgba> palette;             // written BGR plus a reserved byte that must not count
  std::uint32_t colours_used = 0;
  // At 24 bits, three pixels are 9 bytes, padded to 12; at 1 bit they fill part of one byte,
  // padded to 4.
  int width = 3;  // 3 leaves padding at the end of every row, at every depth
  int height = 2;
  bool top_down = false;
  // Top row first: palette indices, or the pixel's value as the file holds
  // it (24 bits: 0xRRGGBB).
  std::vector<std::uint32_t> pixels;
};

// Appends v little-endian, lowest byte first, in the given number of bytes; higher bytes of v are
// dropped.
void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes in place, little-endian; the string must already reach at + 4.
void put_at(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Builds one file row. Depths below 8 are packed with the leftmost pixel in the highest bits,
// other depths are written little-endian in bits/8 bytes, and the row is padded with zeros to a
// multiple of four bytes.
std::string row_of(const BmpSpec& s, int y) {
  std::string row;
  unsigned acc = 0, used = 0;
  for (int x = 0; x < s.width; ++x) {
    const std::uint32_t v = s.pixels[static_cast<std::size_t>(y * s.width + x)];
    if (s.bits < 8) {
      acc = acc << s.bits | v;
      used += s.bits;
      // The byte is full: eight 1-bit pixels or two 4-bit ones.
      if (used == 8) row.push_back(static_cast<char>(acc)), acc = used = 0;
    } else {
      // A 24-bit value 0xRRGGBB becomes the bytes BB GG RR, the order the file holds.
      put(row, v, static_cast<int>(s.bits / 8));
    }
  }
  // A partial last byte is shifted so its pixels still start at the high bit: 1-bit pixels 0,1,1
  // leave acc 0b011 with 3 bits used, shifted left by 5 to 0x60.
  if (used) row.push_back(static_cast<char>(acc << (8 - used)));
  while (row.size() % 4) row.push_back('\0');
  return row;
}

// Lays out a whole file. The pixel offset is 14 plus everything before the rows, palette and masks
// included, and the declared size covers the rows as written.
std::string write_bmp(const BmpSpec& s) {
  std::string info;
  put(info, s.header, 4);
  // The 12-byte header has 16-bit width, height, planes and depth, and no compression field.
  if (s.header == 12) {
    put(info, static_cast<std::uint32_t>(s.width), 2);
    put(info, static_cast<std::uint32_t>(s.height), 2);
    put(info, 1, 2);
    put(info, s.bits, 2);
  } else {
    put(info, static_cast<std::uint32_t>(s.width), 4);
    // A negative height marks top-down rows.
    put(info, static_cast<std::uint32_t>(s.top_down ? -s.height : s.height), 4);
    put(info, 1, 2);
    put(info, s.bits, 2);
    put(info, s.compression, 4);
    put(info, 0, 4);  // image size: may be 0 for BI_RGB, not needed for the rest
    // Resolution fields, which decode_bmp does not read.
    put(info, 2835, 4);
    put(info, 2835, 4);
    put(info, s.colours_used, 4);
    // Count of important colours, not read either.
    put(info, 0, 4);
    // Headers longer than 40 bytes get the four masks in order, then zeros up to their size: 52
    // bytes hold red, green and blue, and 56 and up also hold alpha. For 40 the loop does not run,
    // as the fields above already make 40 bytes.
    for (std::size_t i = 0; info.size() < s.header; ++i) put(info, i < 4 ? s.masks[i] : 0, 4);
    info.resize(s.header);
    // A 40-byte header with bit fields gets three masks after it, never an alpha one.
    if (s.header == 40 && s.compression == kBitfields)
      for (int i = 0; i < 3; ++i) put(info, s.masks[i], 4);
  }
  for (const Rgba& c : s.palette) {
    // Each entry is written blue, green, red from the spec's RGB; only headers other than 12 bytes
    // add a fourth byte.
    put(info, static_cast<std::uint32_t>(c[2] | c[1] << 8 | c[0] << 16), 3);
    // The reserved byte is non-zero, so a decoder taking it as alpha would fail the opaque
    // expectations.
    if (s.header != 12) info.push_back('\x5A');
  }
  std::string pixels;
  // Bottom-up files store the last spec row first; top-down files keep spec order.
  for (int i = 0; i < s.height; ++i) pixels += row_of(s, s.top_down ? i : s.height - 1 - i);
  std::string bmp = "BM";
  // File size, four reserved zero bytes, then the offset of the rows.
  put(bmp, 14 + info.size() + pixels.size(), 4);
  put(bmp, 0, 4);
  put(bmp, 14 + info.size(), 4);
  return bmp + info + pixels;
}

// ---- what the table checks -----------------------------------------------------

void expect_pixels(const std::optional<Picture>& got, int width, int height,
                   const std::vector<Rgba>& want) {
  // These ASSERTs end the helper at the first size mismatch, so the loop never reads past rgba.
  ASSERT_TRUE(got);
  ASSERT_EQ(got->width, width);
  ASSERT_EQ(got->height, height);
  ASSERT_EQ(got->rgba.size(), want.size() * 4);
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::uint8_t* p = &got->rgba[i * 4];
    // Pixels are compared top row first, whatever the file's row order, and a failure names x and
    // y.
    EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), want[i])
        << "pixel " << i % width << ", " << i / width;
  }
}

const std::vector<Rgba> kColours = {
    {10, 20, 30, 255}, {250, 128, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {1, 2, 3, 255}};

// Cycles the five colours; a palette longer than five gets a distinct last colour, so index n-1
// proves the right entry was read.
std::vector<Rgba> palette_of(std::size_t n) {
  std::vector<Rgba> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(kColours[i % kColours.size()]);
  if (n > 5) out[n - 1] = {99, 77, 55, 255};
  return out;
}

BmpSpec palette_bmp(std::uint32_t header, unsigned bits, std::size_t colours,
                    std::vector<std::uint32_t> pixels) {
  BmpSpec s;
  s.header = header;
  s.bits = bits;
  s.palette = palette_of(colours);
  // A whole palette is written as 0 colours used, which tests the decoder's default of 2^bits; a
  // shorter palette is counted explicitly.
  s.colours_used = colours == (1u << bits) ? 0 : static_cast<std::uint32_t>(colours);
  s.pixels = std::move(pixels);
  return s;
}

BmpSpec direct_bmp(std::uint32_t header, unsigned bits, std::uint32_t compression,
                   std::array<std::uint32_t, 4> masks, std::vector<std::uint32_t> pixels) {
  BmpSpec s;
  s.header = header;
  s.bits = bits;
  s.compression = compression;
  s.masks = masks;
  s.pixels = std::move(pixels);
  return s;
}

BmpSpec top_down(BmpSpec s) {
  s.top_down = true;
  return s;
}

// Expected pixels of a palette picture: its colours, always opaque.
std::vector<Rgba> looked_up(const BmpSpec& s) {
  std::vector<Rgba> out;
  for (std::uint32_t i : s.pixels) out.push_back(s.palette[i]);
  return out;
}

// Masks in red, green, blue, alpha order; a zero alpha mask means no alpha.
constexpr std::array<std::uint32_t, 4> k565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> k1555 = {0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr std::array<std::uint32_t, 4> k4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr std::array<std::uint32_t, 4> kArgb = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr std::array<std::uint32_t, 4> kRgba = {0xFF000000, 0xFF0000, 0xFF00, 0xFF};

TEST(DecodeBmp, EveryHeaderDepthAndOrientation) {
  struct Case {
    const char* name;
    BmpSpec spec;
    std::vector<Rgba> want;  // empty: the palette's colours
  };
  // two and five fit 1- and 4-bit palettes; wide reaches indices 254 and 255 of an 8-bit one.
  const std::vector<std::uint32_t> two = {0, 1, 1, 1, 0, 1};
  const std::vector<std::uint32_t> five = {4, 0, 3, 2, 1, 4};
  const std::vector<std::uint32_t> wide = {0, 17, 255, 200, 1, 254};
  // 24 bits: the same six colours in every orientation.
  const std::vector<std::uint32_t> rgb = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0x0A141E, 0xFFFFFF, 0x000001};
  const std::vector<Rgba> rgb_want = {{255, 0, 0, 255},  {0, 255, 0, 255},     {0, 0, 255, 255},
                                      {10, 20, 30, 255}, {255, 255, 255, 255}, {0, 0, 1, 255}};
  // 32 bits with a byte of 0x00, 0x80 or 0xFF above the colour.
  const std::vector<std::uint32_t> argb = {0xFFFF0000, 0x8000FF00, 0x000000FF,
                                           0x400A141E, 0x01FFFFFF, 0xFE000001};
  // argb_alpha keeps the colours and takes the top byte of each argb value as alpha.
  std::vector<Rgba> argb_opaque = rgb_want, argb_alpha = rgb_want;
  const int alphas[] = {255, 128, 0, 64, 1, 254};
  for (int i = 0; i < 6; ++i) argb_alpha[i][3] = alphas[i];
  // 32 bits, red in the top byte and alpha in the lowest.
  const std::vector<std::uint32_t> rgba = {0xFF0000FF, 0x00FF0080, 0x0000FF00,
                                           0x0A141E40, 0xFFFFFF01, 0x000001FE};
  // 16 bits: 5 bits to 8 rounds to the nearest (16 of 31 gives 132, 32 of 63 gives 130).
  const std::vector<std::uint32_t> x555 = {0x7C00, 0x03E0, 0x001F, 0x4210, 0xFFFF, 0x8000};
  const std::vector<Rgba> x555_want = {{255, 0, 0, 255},     {0, 255, 0, 255},     {0, 0, 255, 255},
                                       {132, 132, 132, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
  // 0x8410 in 5-6-5 has red 16 of 31 and green 32 of 63, giving 132 and 130; 0x0821 has 1 in each
  // field, giving 8, 4 and 8.
  const std::vector<std::uint32_t> r565 = {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF, 0x0821};
  const std::vector<Rgba> r565_want = {{255, 0, 0, 255},     {0, 255, 0, 255},     {0, 0, 255, 255},
                                       {132, 130, 132, 255}, {255, 255, 255, 255}, {8, 4, 8, 255}};
  // In 1-5-5-5 the top bit is alpha: values below 0x8000 are transparent, while 0xFFFF and 0x8000
  // are opaque.
  const std::vector<Rgba> a1555_want = {{255, 0, 0, 0},     {0, 255, 0, 0},       {0, 0, 255, 0},
                                        {132, 132, 132, 0}, {255, 255, 255, 255}, {0, 0, 0, 255}};
  // 4-bit channels scale by 17 with rounding: 7 gives (7*255+7)/15 = 119, 8 gives 136 and 1 gives
  // 17.
  const std::vector<std::uint32_t> a4444 = {0xFF00, 0x70F0, 0x000F, 0x8888, 0xFFFF, 0x1000};
  const std::vector<Rgba> a4444_want = {{255, 0, 0, 255},     {0, 255, 0, 119},     {0, 0, 255, 0},
                                        {136, 136, 136, 136}, {255, 255, 255, 255}, {0, 0, 0, 17}};
  // Headers of 40 and 52 bytes with bit fields read three masks, so the alpha byte is dropped and
  // pixels stay opaque; from 56 bytes on the alpha mask counts. BI_RGB ignores whatever masks the
  // header carries.
  const Case cases[] = {
      {"1-bit palette", palette_bmp(40, 1, 2, two), {}},
      {"1-bit palette of one colour", palette_bmp(40, 1, 1, {0, 0, 0, 0, 0, 0}), {}},
      {"4-bit palette of five colours", palette_bmp(40, 4, 5, five), {}},
      {"8-bit palette, whole", palette_bmp(40, 8, 256, wide), {}},
      {"8-bit palette, top-down", top_down(palette_bmp(40, 8, 256, wide)), {}},
      {"OS/2 header, 1-bit palette", palette_bmp(12, 1, 2, two), {}},
      {"OS/2 header, 4-bit palette", palette_bmp(12, 4, 16, five), {}},
      {"OS/2 header, 8-bit palette", palette_bmp(12, 8, 256, wide), {}},
      {"V4 header, 4-bit palette", palette_bmp(108, 4, 5, five), {}},
      {"V5 header, 8-bit palette of 255", palette_bmp(124, 8, 255, {0, 17, 254, 200, 1, 254}), {}},
      {"24 bits", direct_bmp(40, 24, kRgb, {}, rgb), rgb_want},
      {"24 bits, top-down", top_down(direct_bmp(40, 24, kRgb, {}, rgb)), rgb_want},
      {"OS/2 header, 24 bits", direct_bmp(12, 24, kRgb, {}, rgb), rgb_want},
      {"V5 header, 24 bits, masks there but not used", direct_bmp(124, 24, kRgb, kRgba, rgb),
       rgb_want},
      {"32 bits, fourth byte unused", direct_bmp(40, 32, kRgb, {}, argb), argb_opaque},
      {"V5 header, 32 bits BI_RGB: its alpha mask not used", direct_bmp(124, 32, kRgb, kArgb, argb),
       argb_opaque},
      {"32 bits, three masks after the header", direct_bmp(40, 32, kBitfields, kArgb, argb),
       argb_opaque},
      {"V2 header, 32 bits, three masks", direct_bmp(52, 32, kBitfields, kArgb, argb), argb_opaque},
      {"V3 header, 32 bits with alpha", direct_bmp(56, 32, kBitfields, kArgb, argb), argb_alpha},
      {"V4 header, 32 bits with alpha", direct_bmp(108, 32, kBitfields, kArgb, argb), argb_alpha},
      {"V5 header, 32 bits with alpha", direct_bmp(124, 32, kBitfields, kArgb, argb), argb_alpha},
      {"V5 header, 32 bits with alpha, top-down",
       top_down(direct_bmp(124, 32, kBitfields, kArgb, argb)), argb_alpha},
      {"V5 header, 32 bits, red high and alpha low", direct_bmp(124, 32, kBitfields, kRgba, rgba),
       argb_alpha},
      {"16 bits, 5-5-5", direct_bmp(40, 16, kRgb, {}, x555), x555_want},
      {"16 bits, 5-5-5, top-down", top_down(direct_bmp(40, 16, kRgb, {}, x555)), x555_want},
      {"16 bits, 5-6-5 in masks after the header", direct_bmp(40, 16, kBitfields, k565, r565),
       r565_want},
      {"V4 header, 16 bits 5-6-5", direct_bmp(108, 16, kBitfields, k565, r565), r565_want},
      {"V5 header, 16 bits 1-5-5-5 with alpha", direct_bmp(124, 16, kBitfields, k1555, x555),
       a1555_want},
      {"V4 header, 16 bits 4-4-4-4 with alpha", direct_bmp(108, 16, kBitfields, k4444, a4444),
       a4444_want},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = write_bmp(c.spec);
    // Every spec here is 3 by 2, and palette cases expect the palette colours at their indices.
    expect_pixels(decode_bmp(bytes), 3, 2, c.want.empty() ? looked_up(c.spec) : c.want);
    // And through the one entry point every picture takes.
    const auto picture = decode_picture(bytes);
    ASSERT_TRUE(picture);
    // Both readers must give identical pixels.
    EXPECT_EQ(picture->rgba, decode_bmp(bytes)->rgba);
  }
}

// Both sides accept 4096 and refuse 4097, and top-down rows obey the same limit.
TEST(DecodeBmp, SidesUpToTheLimit) {
  const auto sized = [](int width, int height, bool down = false) {
    BmpSpec s = direct_bmp(40, 24, kRgb, {}, {});
    s.width = width;
    s.height = height;
    s.top_down = down;
    s.pixels.assign(static_cast<std::size_t>(width) * height, 0x102030);
    return write_bmp(s);
  };
  EXPECT_TRUE(decode_bmp(sized(4096, 1)));
  EXPECT_TRUE(decode_bmp(sized(1, 4096)));
  EXPECT_TRUE(decode_bmp(sized(1, 4096, true)));
  EXPECT_FALSE(decode_bmp(sized(4097, 1)));
  EXPECT_FALSE(decode_bmp(sized(1, 4097)));
  EXPECT_FALSE(decode_bmp(sized(1, 4097, true)));
}

// ---- surgery on a whole file ------------------------------------------------------

std::string with_u32(std::string bmp, std::size_t at, std::uint32_t v) {
  put_at(bmp, at, v);
  return bmp;
}

std::string with_u16(std::string bmp, std::size_t at, std::uint32_t v) {
  bmp[at] = static_cast<char>(v & 0xFF);
  bmp[at + 1] = static_cast<char>(v >> 8);
  return bmp;
}

TEST(DecodeBmp, AnythingButAWholeFileIsRefused) {
  // Known-good bases for the patches: 24-bit, 4- and 8-bit palettes, the 12-byte header, a V5 with
  // alpha, and 5-6-5 masks after a 40-byte header.
  const std::string rgb = write_bmp(direct_bmp(40, 24, kRgb, {}, std::vector<std::uint32_t>(6)));
  const std::string pal4 = write_bmp(palette_bmp(40, 4, 5, {4, 0, 3, 2, 1, 4}));
  const std::string pal8 = write_bmp(palette_bmp(40, 8, 256, std::vector<std::uint32_t>(6, 255)));
  const std::string os2 = write_bmp(palette_bmp(12, 8, 256, std::vector<std::uint32_t>(6, 255)));
  const std::string v5 =
      write_bmp(direct_bmp(124, 32, kBitfields, kArgb, std::vector<std::uint32_t>(6)));
  const std::string masks_after =
      write_bmp(direct_bmp(40, 16, kBitfields, k565, std::vector<std::uint32_t>(6)));
  // pal8 with its rows moved four bytes later and four zero bytes inserted after its 256 entries.
  // That leaves room for a 257th colour, so 257 colours used is refused for exceeding 2^8 and not
  // for lack of bytes.
  std::string room_for_257 = with_u32(pal8, 10, 54 + 257 * 4);
  room_for_257.insert(54 + 256 * 4, 4, '\0');
  // Byte offsets in files with a header of 40 bytes or more. The masks start at 54, after a
  // 40-byte header or inside a larger one.
  const std::size_t offset = 10, header = 14, width = 18, height = 22, planes = 26, bits = 28,
                    compression = 30, used = 46, red = 54, green = 58, alpha = 66;
  // The most negative height becomes 2^31 rows after negation. "rows inside the header" fails
  // because pixels at 30 come before where the header ends at 54. "an index past a palette of
  // five" fails because index 4 is used while only 4 colours are declared.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      // The size, from the header, before anything else.
      {"54 bytes claiming 16384 x 16383",
       with_u32(with_u32(rgb.substr(0, 54), width, 16384), height, 16383)},
      {"4097 wide, the rows there", with_u32(rgb + std::string(4097 * 6, '\0'), width, 4097)},
      {"width 0", with_u32(rgb, width, 0)},
      {"negative width", with_u32(rgb, width, static_cast<std::uint32_t>(-3))},
      {"height 0", with_u32(rgb, height, 0)},
      {"height -4097", with_u32(rgb, height, static_cast<std::uint32_t>(-4097))},
      {"the most negative height", with_u32(rgb, height, 0x80000000u)},
      {"OS/2 header, width 0", with_u16(os2, 18, 0)},
      {"OS/2 header, 65535 tall", with_u16(os2, 20, 0xFFFF)},
      // Cut anywhere.
      {"signature only", rgb.substr(0, 2)},
      {"file header only", rgb.substr(0, 14)},
      {"cut in the header", rgb.substr(0, 40)},
      {"cut in the masks after the header", masks_after.substr(0, 60)},
      {"cut in the palette", pal8.substr(0, 54 + 100 * 4)},
      {"without the last byte of the rows", rgb.substr(0, rgb.size() - 1)},
      {"a V5 file without its last byte", v5.substr(0, v5.size() - 1)},
      {"OS/2 header, without the last byte", os2.substr(0, os2.size() - 1)},
      // Offsets and counts that do not fit the file.
      {"rows past the end", with_u32(rgb, offset, static_cast<std::uint32_t>(rgb.size()))},
      {"rows at 2^32 - 16", with_u32(rgb, offset, 0xFFFFFFF0u)},
      {"rows inside the header", with_u32(rgb, offset, 30)},
      {"rows inside the palette", with_u32(pal8, offset, 54 + 255 * 4)},
      {"OS/2 rows inside the palette", with_u32(os2, offset, 26 + 255 * 3)},
      {"header of 2^32 - 1 bytes", with_u32(rgb, header, 0xFFFFFFFFu)},
      {"OS/2 2.x header", with_u32(rgb, header, 64)},
      {"header of 16 bytes", with_u32(rgb, header, 16)},
      {"palette of 2^32 - 1 colours", with_u32(pal8, used, 0xFFFFFFFFu)},
      {"palette of 257 colours", with_u32(pal8, used, 257)},
      {"257 colours, the file holding them", with_u32(room_for_257, used, 257)},
      {"4-bit palette of 17 colours", with_u32(pal4, used, 17)},
      {"an index past a palette of five", with_u32(pal4, used, 4)},
      // Forms not read.
      {"RLE8", with_u32(pal8, compression, kRle8)},
      {"RLE4", with_u32(pal4, compression, kRle4)},
      {"embedded JPEG", with_u32(rgb, compression, kJpeg)},
      {"embedded PNG", with_u32(rgb, compression, kPng)},
      {"BI_ALPHABITFIELDS", with_u32(v5, compression, kAlphaBitfields)},
      {"CMYK", with_u32(rgb, compression, 11)},
      {"24 bits in bit fields", with_u32(rgb, compression, kBitfields)},
      {"bit fields of a palette", with_u32(pal8, compression, kBitfields)},
      {"0 bits", with_u16(rgb, bits, 0)},
      {"2 bits", with_u16(pal4, bits, 2)},
      {"48 bits", with_u16(rgb, bits, 48)},
      {"two planes", with_u16(rgb, planes, 2)},
      {"OS/2 header, 16 bits", with_u16(os2, 24, 16)},
      // Masks that do not describe a pixel.
      {"no red mask", with_u32(v5, red, 0)},
      {"red in two runs", with_u32(v5, red, 0x00F30000)},
      {"green over red", with_u32(v5, green, 0x00FFFF00)},
      {"alpha over blue", with_u32(v5, alpha, 0x000000FF)},
      {"a 16-bit mask beyond 16 bits", with_u32(masks_after, red, 0x1F0000)},
  };
  // Every base decodes, so each refusal below comes from its one patch.
  ASSERT_TRUE(decode_bmp(room_for_257) && decode_bmp(rgb) && decode_bmp(pal4) && decode_bmp(pal8) &&
              decode_bmp(os2) && decode_bmp(v5) && decode_bmp(masks_after));
  for (const auto& c : cases) {
    EXPECT_FALSE(decode_bmp(c.bytes)) << c.name;
    // decode_picture must refuse the same bytes.
    EXPECT_FALSE(decode_picture(c.bytes)) << c.name;
  }
}

// ---- files written by ImageMagick (tests/fixtures/pictures/make.sh) -----------------

std::string fixture(const std::string& name) {
  const auto bytes = read_file(std::string(CORVIND_FIXTURES) + "/pictures/" + name);
  EXPECT_TRUE(bytes) << name;
  return bytes ? *bytes : std::string();
}

TEST(DecodeBmp, FilesWrittenByImageMagick) {
  // ImageMagick's own reading of the file, as X.rgba beside it. Its 16-bit
  // reading shifts instead of scaling (one bit of alpha comes back as 128), so
  // those are held against the picture they were made from, within a step of
  // their depth (its writer sets the one bit of alpha for opaque pixels only);
  // and it takes the fourth byte of 32-bit BI_RGB as alpha, which Windows and
  // this reader do not.
  const struct Case {
    const char* file;
    const char* reference;
    // One step of each channel's depth scaled to 8 bits: 255/31 is about 8.2, 255/63 about 4.0 and
    // 255/15 exactly 17, hence 9, 5 and 17.
    std::array<int, 4> step;  // largest difference per channel
    // kOpaque expects 255 alpha whatever the reference holds; kOneBit expects 255 only where the
    // reference is 255, and 0 elsewhere.
    enum { kAsIs, kOpaque, kOneBit } alpha = kAsIs;
  } cases[] = {
      {"os2-rgb24", "os2-rgb24", {0, 0, 0, 0}},
      {"os2-pal8", "os2-pal8", {0, 0, 0, 0}},
      {"info-rgb24", "info-rgb24", {0, 0, 0, 0}},
      {"info-pal8", "info-pal8", {0, 0, 0, 0}},
      {"info-pal4", "info-pal4", {0, 0, 0, 0}},
      {"info-pal1", "info-pal1", {0, 0, 0, 0}},
      {"info-rgb32-alpha-byte", "info-rgb32-alpha-byte", {0, 0, 0, 0}, Case::kOpaque},
      {"v5-argb32", "v5-argb32", {0, 0, 0, 0}},
      {"v5-rgb24", "v5-rgb24", {0, 0, 0, 0}},
      {"v5-RGB565", "source", {9, 5, 9, 0}, Case::kOpaque},
      {"v5-RGB555", "source", {9, 9, 9, 0}, Case::kOpaque},
      {"v5-ARGB1555", "source", {9, 9, 9, 0}, Case::kOneBit},
      {"v5-ARGB4444", "source", {17, 17, 17, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto got = decode_bmp(fixture(std::string(c.file) + ".bmp"));
    const std::string want = fixture(std::string(c.reference) + ".rgba");
    ASSERT_TRUE(got);
    // Every fixture is 7 by 5.
    ASSERT_EQ(got->width, 7);
    ASSERT_EQ(got->height, 5);
    // Sizes must match before the loop indexes both buffers.
    ASSERT_EQ(got->rgba.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      // Channel index within the pixel; 3 is alpha.
      const int k = static_cast<int>(i % 4);
      int w = static_cast<unsigned char>(want[i]);
      if (k == 3 && c.alpha == Case::kOpaque) w = 255;
      if (k == 3 && c.alpha == Case::kOneBit) w = w == 255 ? 255 : 0;
      EXPECT_LE(std::abs(got->rgba[i] - w), c.step[k])
          << "pixel " << i / 4 << " channel " << k << ": " << int(got->rgba[i]) << " for " << w;
    }
  }
  EXPECT_FALSE(decode_bmp(fixture("info-pal8-rle8.bmp")));  // ImageMagick's default for 8 bits
}

}  // namespace
}  // namespace corvind::net
