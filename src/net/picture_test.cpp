/*
 * Tests decode_picture by writing PNG and JPEG samples with libpng and libjpeg and comparing every
 * decoded pixel with what it should be. A PngSpec drives both write_png, which stores the values
 * of sample(), and expected_pixel, which turns those same values into 8-bit RGBA, so each file and
 * its expectation come from one formula. The chunk surgery helpers take a file that was written
 * correctly and change it in one place: a claimed size, an empty IDAT, a checksum, a Huffman table
 * or a scan's table choice. The tests cover every colour kind and depth, the 4096 size limit, and
 * cut or damaged files that must give none.
 */
#include "net/picture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without declaring them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "core/text.h"

namespace corvind::net {
namespace {

using Rgba = std::array<int, 4>;

// ---- PNG samples, written by libpng ------------------------------------------

struct PngSpec {
  int colour = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  int width = 11;  // 11 x 7 leaves no pass of the interlacing empty
  int height = 7;
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;  // tRNS of a palette picture
  bool keyed = false;                   // tRNS of grey or RGB: pixel (1, 1)'s colour is clear
};

// Samples per pixel for a PNG colour type. Palette pictures hold one index per pixel, so they
// count as one, like grey.
int channels(int colour) {
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;  // grey, palette
  }
}

// Sample c of pixel (x, y) as the file holds it. 16-bit samples have two equal
// bytes, so any sound reduction to 8 bits gives that byte.
unsigned sample(const PngSpec& s, int x, int y, int c) {
  // Fixed, position-dependent value for every sample. For example x = 2, y = 1, c = 0 gives 175:
  // depth 4 stores 175 % 16 = 15, depth 16 stores 175 * 0x101 = 0xAFAF, and a 4-entry palette
  // stores index 3.
  const auto v = static_cast<unsigned>(x * 37 + y * 101 + c * 59);
  // Kept below the palette size, so every index the file holds has a palette entry.
  if (s.colour == PNG_COLOR_TYPE_PALETTE) return v % s.palette.size();
  if (s.depth == 16) return (v % 256) * 0x101;
  return v % (1u << s.depth);
}

int eight_bits(const PngSpec& s, unsigned v) {
  // 16-bit samples keep their high byte. Lower depths are scaled up to 0..255, so depth 2 value 2
  // becomes 2 * 255 / 3 = 170, and depth 1 value 1 becomes 255.
  if (s.depth == 16) return static_cast<int>(v >> 8);
  return static_cast<int>(v * 255 / ((1u << s.depth) - 1));
}

// A pixel is clear when all its samples equal those of pixel (1, 1). Because sample() wraps, more
// than one pixel can match. In grey 4, for example, every pixel with (37x + 101y) % 16 == 10 is
// clear, not only (1, 1).
bool is_key(const PngSpec& s, int x, int y) {
  if (!s.keyed) return false;
  for (int c = 0; c < channels(s.colour); ++c)
    if (sample(s, x, y, c) != sample(s, 1, 1, c)) return false;
  return true;
}

// What a correct decoder makes of pixel (x, y).
Rgba expected_pixel(const PngSpec& s, int x, int y) {
  // For a palette picture, the colour is the palette entry. Entries past the end of the tRNS list
  // are opaque.
  if (s.colour == PNG_COLOR_TYPE_PALETTE) {
    const unsigned i = sample(s, x, y, 0);
    const png_color& c = s.palette[i];
    return {c.red, c.green, c.blue, i < s.palette_alpha.size() ? s.palette_alpha[i] : 255};
  }
  std::vector<int> v;
  for (int c = 0; c < channels(s.colour); ++c) v.push_back(eight_bits(s, sample(s, x, y, c)));
  // A key colour makes a pixel clear only in grey and RGB pictures. Types with an alpha channel
  // take their alpha from the sample itself.
  const int opaque = is_key(s, x, y) ? 0 : 255;
  switch (s.colour) {
    case PNG_COLOR_TYPE_GRAY:
      return {v[0], v[0], v[0], opaque};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return {v[0], v[0], v[0], v[1]};
    case PNG_COLOR_TYPE_RGB:
      return {v[0], v[1], v[2], opaque};
    default:
      return {v[0], v[1], v[2], v[3]};
  }
}

// The writer's state lives outside the function that calls setjmp.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string out;
  std::vector<std::vector<png_byte>> rows;
  std::vector<png_bytep> row_pointers;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// libpng's write callback. The io pointer is the PngWriter given in write_png_into, so every byte
// libpng writes lands in out.
void append_to_string(png_structp png, png_bytep data, png_size_t n) {
  static_cast<PngWriter*>(png_get_io_ptr(png))->out.append(reinterpret_cast<char*>(data), n);
}

bool write_png_into(PngWriter& w, const PngSpec& s) {
  // setjmp returns nonzero when libpng's error handler jumps back here. The function then reports
  // false and leaves the cleanup to ~PngWriter.
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &w, append_to_string, nullptr);
  png_set_IHDR(w.png, w.info, s.width, s.height, s.depth, s.colour,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty())
    png_set_PLTE(w.png, w.info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.palette_alpha.empty())
    png_set_tRNS(w.png, w.info, s.palette_alpha.data(), static_cast<int>(s.palette_alpha.size()),
                 nullptr);
  // The key is pixel (1, 1)'s colour at the file's own depth, so a 16-bit key is a value such as
  // 0xAFAF. Sample 0 is the grey level in a grey picture and red in an RGB one, so one value fills
  // both gray and red.
  if (s.keyed) {
    png_color_16 key{};
    key.gray = static_cast<png_uint_16>(sample(s, 1, 1, 0));
    key.red = key.gray;
    if (s.colour == PNG_COLOR_TYPE_RGB) {
      key.green = static_cast<png_uint_16>(sample(s, 1, 1, 1));
      key.blue = static_cast<png_uint_16>(sample(s, 1, 1, 2));
    }
    png_set_tRNS(w.png, w.info, nullptr, 0, &key);
  }
  png_write_info(w.png, w.info);
  if (s.depth < 8) png_set_packing(w.png);  // rows below hold one sample per byte
  png_write_image(w.png, w.row_pointers.data());
  png_write_end(w.png, w.info);
  return true;
}

// Builds every row before libpng is created, so write_png_into only has to point libpng at them.
std::string write_png(const PngSpec& s) {
  PngWriter w;
  for (int y = 0; y < s.height; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < s.width; ++x) {
      for (int c = 0; c < channels(s.colour); ++c) {
        const unsigned v = sample(s, x, y, c);
        // 16-bit samples go high byte first, the byte order PNG uses.
        if (s.depth == 16) row.push_back(static_cast<png_byte>(v >> 8));
        row.push_back(static_cast<png_byte>(v & 0xFF));
      }
    }
    w.rows.push_back(std::move(row));
  }
  for (auto& row : w.rows) w.row_pointers.push_back(row.data());
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  w.info = png_create_info_struct(w.png);
  // A libpng error fails the test here, but whatever was written so far is still returned.
  EXPECT_TRUE(write_png_into(w, s));
  return w.out;
}

// Gives `size` colours from fixed formulas. The byte casts wrap, so i = 20 has red 260 % 256 = 4.
// expected_pixel reads the same entries back from the spec.
std::vector<png_color> grey_ramp(int size) {
  std::vector<png_color> colours;
  for (int i = 0; i < size; ++i)
    colours.push_back({static_cast<png_byte>(i * 13), static_cast<png_byte>(255 - i * 7),
                       static_cast<png_byte>(i * 29 % 256)});
  return colours;
}

// ---- raw chunk surgery -----------------------------------------------------------

std::uint32_t get_u32(const std::string& s, std::size_t at) {
  // Reads a big-endian 32-bit value at `at`, as PNG stores chunk lengths.
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
  // Writes in place, so s must already hold four bytes at `at`.
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Builds a PNG chunk: length, type, data, then a CRC-32 over the type and data (not the length).
std::string chunk(const std::string& type, const std::string& data) {
  std::string c(4, '\0');
  put_u32(c, 0, static_cast<std::uint32_t>(data.size()));
  // The last four zero bytes reserve room for the CRC, filled in by the next step.
  c += type + data + std::string(4, '\0');
  const std::string body = type + data;
  put_u32(c, c.size() - 4,
          static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                           static_cast<uInt>(body.size()))));
  return c;
}

// A PNG whose header claims another size, its checksum right, so that only the
// size is wrong.
std::string with_png_size(std::string png, std::uint32_t width, std::uint32_t height) {
  // The 8-byte PNG signature comes first, and IHDR must be the first chunk after it.
  const std::size_t ihdr = 8;  // the first chunk
  // A chunk's data starts 8 bytes in, after its length and type.
  std::string data = png.substr(ihdr + 8, get_u32(png, ihdr));
  put_u32(data, 0, width);
  put_u32(data, 4, height);
  // The old chunk spans its 4-byte length, 4-byte type, its data and a 4-byte CRC, so 12 + 13 = 25
  // bytes for IHDR. The new chunk carries a CRC recomputed over the changed data.
  return png.replace(ihdr, 12 + data.size(), chunk("IHDR", data));
}

std::string with_empty_first_idat(std::string png) {
  // Four bytes before the first "IDAT" is where that chunk's length begins, so the empty chunk
  // goes in front of the real data chunk.
  return png.insert(png.find("IDAT") - 4, chunk("IDAT", ""));
}

std::string with_bad_idat_checksum(std::string png) {
  const std::size_t idat = png.find("IDAT") - 4;
  // The CRC follows the 8 bytes of length and type and then the data. XOR with 0x55 changes the
  // CRC's first byte so it no longer matches.
  const std::size_t crc = idat + 8 + get_u32(png, idat);
  png[crc] = static_cast<char>(png[crc] ^ 0x55);
  return png;
}

// ---- JPEG samples, written by libjpeg -----------------------------------------

struct JpegSpec {
  J_COLOR_SPACE given;   // what the rows hold: JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  J_COLOR_SPACE stored;  // the file's colour space
  bool progressive = false;
  int width = 16;
  int height = 16;
};

// Samples per pixel for the colour spaces these tests give or store: grey 1, CMYK 4, and 3 for the
// rest.
int components(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// Four flat 8 x 8 quadrants (each an exact block, so lossy coding keeps them
// within a step or two); the sample values per quadrant, by component.
const int kQuadrants[4][4] = {
    {200, 40, 40, 250}, {40, 200, 40, 180}, {40, 40, 200, 120}, {220, 220, 30, 60}};

// Quadrant of a pixel within each 16 x 16 tile: 0 top left, 1 top right, 2 bottom left, 3 bottom
// right. For example (12, 3) is 1 and (3, 12) is 2. The % 16 repeats the pattern across larger
// pictures.
int quadrant(int x, int y) {
  return (x % 16 >= 8 ? 1 : 0) + (y % 16 >= 8 ? 2 : 0);
}

std::string write_jpeg(const JpegSpec& s) {
  jpeg_compress_struct c{};
  jpeg_error_mgr error{};
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(s.width);
  c.image_height = static_cast<JDIMENSION>(s.height);
  c.input_components = components(s.given);
  c.in_color_space = s.given;
  // jpeg_set_defaults bases its choices on in_color_space, so that field is set first.
  // jpeg_set_colorspace then picks the colour space the file stores.
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, s.stored);
  jpeg_set_quality(&c, 100, TRUE);
  // Every component is sampled 1 x 1, so no colour component is subsampled. Each 8 x 8 quadrant
  // then stays one exact block in every component.
  for (int i = 0; i < c.num_components; ++i) {
    c.comp_info[i].h_samp_factor = 1;
    c.comp_info[i].v_samp_factor = 1;
  }
  if (s.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(s.width) * components(s.given));
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < s.width; ++x)
      for (int k = 0; k < components(s.given); ++k)
        row[x * components(s.given) + k] =
            static_cast<JSAMPLE>(kQuadrants[quadrant(x, static_cast<int>(c.next_scanline))][k]);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocates the output with malloc, and it stays the caller's to free.
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return out;
}

// For CMYK, quadrant 0 gives 200 * 250 / 255 = 196 and 40 * 250 / 255 = 39. Quadrant 3 gives 220 *
// 60 / 255 = 51 and 30 * 60 / 255 = 7.
Rgba expected_quadrant(J_COLOR_SPACE given, int q) {
  const int* v = kQuadrants[q];
  switch (given) {
    case JCS_GRAYSCALE:
      return {v[0], v[0], v[0], 255};
    case JCS_CMYK:  // stored inverted, 255 meaning no ink
      return {v[0] * v[3] / 255, v[1] * v[3] / 255, v[2] * v[3] / 255, 255};
    default:
      return {v[0], v[1], v[2], 255};
  }
}

// Position of marker 0xFF `code` in the header (before the first scan).
std::size_t marker(const std::string& jpeg, unsigned char code) {
  const std::size_t at = jpeg.find(std::string{'\xFF', static_cast<char>(code)});
  EXPECT_NE(at, std::string::npos) << "no marker " << int(code);
  return at;
}

// SOF layout after 0xFF 0xC0: 2-byte length, 1-byte precision, 2-byte height, 2-byte width, all
// big-endian, so height is at +5 and width at +7. Baseline files use C0; progressive ones use C2.
std::string with_jpeg_size(std::string jpeg, int width, int height) {
  std::size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) sof = marker(jpeg, 0xC2);
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

// The first Huffman table's code counts add up to 512; a table holds 256 codes.
std::string with_overfull_huffman_table(std::string jpeg) {
  // After 0xFF 0xC4 come a 2-byte length and a class/id byte, so the 16 code counts start at +5.
  // Sixteen counts of 0x20 make 16 * 32 = 512.
  const std::size_t dht = marker(jpeg, 0xC4);
  for (int i = 0; i < 16; ++i) jpeg[dht + 5 + i] = '\x20';
  return jpeg;
}

// The scan's first component names Huffman tables (3) that were never defined.
std::string with_undefined_scan_table(std::string jpeg) {
  // SOS layout: 2-byte length, component count at +4, the first component's id at +5, and its
  // table byte at +6. The high nibble of that byte picks the DC table and the low nibble picks the
  // AC table.
  jpeg[marker(jpeg, 0xDA) + 6] = '\x33';
  return jpeg;
}

// ---- tests -------------------------------------------------------------------

void expect_png_pixels(const PngSpec& s, const std::optional<Picture>& got) {
  // ASSERT in a void function returns at the first failure, so the per-pixel loop never reads past
  // a buffer of the wrong size.
  ASSERT_TRUE(got);
  ASSERT_EQ(got->width, s.width);
  ASSERT_EQ(got->height, s.height);
  ASSERT_EQ(got->rgba.size(), static_cast<std::size_t>(s.width) * s.height * 4);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      // Pixels are row-major, 4 bytes each, so pixel (x, y) starts at (y * width + x) * 4.
      const std::uint8_t* p = &got->rgba[(static_cast<std::size_t>(y) * s.width + x) * 4];
      const Rgba seen{p[0], p[1], p[2], p[3]};
      ASSERT_EQ(seen, expected_pixel(s, x, y)) << "pixel " << x << ", " << y;
    }
  }
}

TEST(DecodePicture, EveryKindOfPngGivesEightBitRgba) {
  struct Case {
    const char* name;
    PngSpec spec;
  };
  auto spec = [](int colour, int depth, bool interlaced = false) {
    PngSpec s;
    s.colour = colour;
    s.depth = depth;
    s.interlaced = interlaced;
    return s;
  };
  // The first `clear` entries get alphas 0, 40, 80 and so on, so entry 0 is fully clear. Each
  // palette fits its depth: 2, 4, 16 and 200 entries for depths 1, 2, 4 and 8.
  auto palette = [&](int depth, int size, int clear, bool interlaced = false) {
    PngSpec s = spec(PNG_COLOR_TYPE_PALETTE, depth, interlaced);
    s.palette = grey_ramp(size);
    for (int i = 0; i < clear; ++i) s.palette_alpha.push_back(static_cast<png_byte>(i * 40));
    return s;
  };
  auto keyed = [](PngSpec s) {
    s.keyed = true;
    return s;
  };
  const Case cases[] = {
      {"RGB 8", spec(PNG_COLOR_TYPE_RGB, 8)},
      {"RGBA 8", spec(PNG_COLOR_TYPE_RGB_ALPHA, 8)},
      {"RGB 16", spec(PNG_COLOR_TYPE_RGB, 16)},
      {"RGBA 16", spec(PNG_COLOR_TYPE_RGB_ALPHA, 16)},
      {"RGB 8 with a clear colour", keyed(spec(PNG_COLOR_TYPE_RGB, 8))},
      {"RGB 16 with a clear colour", keyed(spec(PNG_COLOR_TYPE_RGB, 16))},
      {"grey 1", spec(PNG_COLOR_TYPE_GRAY, 1)},
      {"grey 2", spec(PNG_COLOR_TYPE_GRAY, 2)},
      {"grey 4", spec(PNG_COLOR_TYPE_GRAY, 4)},
      {"grey 8", spec(PNG_COLOR_TYPE_GRAY, 8)},
      {"grey 16", spec(PNG_COLOR_TYPE_GRAY, 16)},
      {"grey 4 with a clear level", keyed(spec(PNG_COLOR_TYPE_GRAY, 4))},
      {"grey and alpha 8", spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8)},
      {"grey and alpha 16", spec(PNG_COLOR_TYPE_GRAY_ALPHA, 16)},
      {"palette 1", palette(1, 2, 0)},
      {"palette 2 with clear entries", palette(2, 4, 2)},
      {"palette 4", palette(4, 16, 0)},
      {"palette 8 with clear entries", palette(8, 200, 7)},
      {"interlaced RGBA 8", spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, true)},
      {"interlaced grey 16", spec(PNG_COLOR_TYPE_GRAY, 16, true)},
      {"interlaced palette 4 with clear entries", palette(4, 16, 5, true)},
  };
  // SCOPED_TRACE adds the case name to any failure inside expect_png_pixels.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_png_pixels(c.spec, decode_picture(write_png(c.spec)));
  }
}

// Some encoders write an empty IDAT before the data; the picture is whole.
TEST(DecodePicture, EmptyFirstDataChunkIsHarmless) {
  PngSpec s;
  s.colour = PNG_COLOR_TYPE_RGB_ALPHA;
  expect_png_pixels(s, decode_picture(with_empty_first_idat(write_png(s))));
}

TEST(DecodePicture, EveryKindOfJpegGivesEightBitRgba) {
  const struct {
    const char* name;
    JpegSpec spec;
  } cases[] = {
      {"colour", {JCS_RGB, JCS_YCbCr}},
      {"colour, progressive", {JCS_RGB, JCS_YCbCr, true}},
      {"RGB stored as RGB", {JCS_RGB, JCS_RGB}},
      {"grey", {JCS_GRAYSCALE, JCS_GRAYSCALE}},
      {"grey, progressive", {JCS_GRAYSCALE, JCS_GRAYSCALE, true}},
      {"CMYK", {JCS_CMYK, JCS_CMYK}},
      {"CMYK stored as YCCK", {JCS_CMYK, JCS_YCCK}},
      {"CMYK, progressive", {JCS_CMYK, JCS_CMYK, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decode_picture(write_jpeg(c.spec));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, 16);
    ASSERT_EQ(got->height, 16);
    ASSERT_EQ(got->rgba.size(), 16u * 16u * 4u);
    for (int q = 0; q < 4; ++q) {
      // Checks one pixel in each quadrant, 4 pixels in from each edge, for example (12, 4) for
      // quadrant 1. The tolerance of 3 allows for lossy coding and colour conversion.
      const int x = 4 + 8 * (q % 2), y = 4 + 8 * (q / 2);
      const std::uint8_t* p = &got->rgba[(y * 16 + x) * 4];
      const Rgba want = expected_quadrant(c.spec.given, q);
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(p[k], want[k], 3) << "quadrant " << q << " channel " << k;
    }
  }
}

TEST(DecodePicture, SizeIsCheckedBeforeAnyPixel) {
  const auto png = [](int width, int height) {
    PngSpec s;
    s.width = width;
    s.height = height;
    return write_png(s);
  };
  const auto jpeg = [](int width, int height) {
    return write_jpeg({JCS_RGB, JCS_YCbCr, false, width, height});
  };
  // The claimed 16384 x 16383 pictures would need 16384 * 16383 * 4 = 1,073,676,288 bytes. The
  // 4096 and 4097 cases sit on either side of kMaxPictureSide.
  const struct {
    const char* name;
    std::string bytes;
    bool decodes;
  } cases[] = {
      {"PNG 4096 wide", png(4096, 1), true},
      {"PNG 4096 tall", png(1, 4096), true},
      {"PNG 4097 wide", png(4097, 1), false},
      {"PNG 4097 tall", png(1, 4097), false},
      {"JPEG 4096 wide", jpeg(4096, 8), true},
      {"JPEG 4097 wide", jpeg(4097, 8), false},
      {"JPEG 4097 tall", jpeg(8, 4097), false},
      // Tiny files whose headers claim a gigabyte of pixels.
      {"PNG claiming 16384 x 16383", with_png_size(png(2, 2), 16384, 16383), false},
      {"JPEG claiming 16384 x 16383", with_jpeg_size(jpeg(8, 8), 16384, 16383), false},
      {"PNG of width 0", with_png_size(png(2, 2), 0, 2), false},
      {"JPEG of width 0", with_jpeg_size(jpeg(8, 8), 0, 8), false},
      {"JPEG of height 0", with_jpeg_size(jpeg(8, 8), 8, 0), false},
  };
  for (const auto& c : cases) {
    auto got = decode_picture(c.bytes);
    EXPECT_EQ(got.has_value(), c.decodes) << c.name;
    if (got) {
      // Any picture that does decode must also have both sides within the limit.
      EXPECT_LE(std::max(got->width, got->height), kMaxPictureSide) << c.name;
    }
  }
}

TEST(DecodePicture, AnythingButAWholePictureGivesNone) {
  // The default spec is an 11 x 7 RGB picture at 8 bits.
  const std::string png = write_png(PngSpec{});
  const std::string jpeg = write_jpeg({JCS_RGB, JCS_YCbCr});
  const std::string progressive = write_jpeg({JCS_RGB, JCS_YCbCr, true});
  // In the IEND cut, IEND's type is 4 bytes after its length, and the IDAT's CRC takes the 4 bytes
  // before that. So find("IEND") - 9 is the IDAT's last data byte, and the cut leaves it out. The
  // last two bytes of a JPEG are its end marker, so size - 3 also drops the last scan byte.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"error page", "<!DOCTYPE html><html><body>502 Bad Gateway</body></html>"},
      {"GIF", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13)},
      {"PNG signature only", png.substr(0, 8)},
      {"PNG cut in half", png.substr(0, png.size() / 2)},
      {"PNG without its last data byte", png.substr(0, png.find("IEND") - 9)},
      {"PNG with a damaged data checksum", with_bad_idat_checksum(png)},
      {"JPEG start marker only", jpeg.substr(0, 3)},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2)},
      {"JPEG cut before its last scan byte", jpeg.substr(0, jpeg.size() - 3)},
      {"progressive JPEG cut in half", progressive.substr(0, progressive.size() / 2)},
      {"JPEG with an overfull Huffman table", with_overfull_huffman_table(jpeg)},
      {"JPEG scan naming an undefined table", with_undefined_scan_table(jpeg)},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_picture(c.bytes)) << c.name;
}

}  // namespace
}  // namespace corvind::net
