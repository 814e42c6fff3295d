// Both libraries report errors through a callback that must not return. It
// jumps back (longjmp) to the decoding function, which is why everything that
// has a destructor lives in a record owned by the caller of that function: the
// jump then skips no destructor, and the record frees the library's state.
#include "net/picture.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

// jpeglib.h uses FILE and size_t without declaring them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "net/bmp.h"

namespace corvind::net {

namespace {

bool starts_with(std::string_view bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

bool fits(unsigned long width, unsigned long height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// Room for the pixels of a picture whose size fits.
void allocate(Picture& picture, unsigned long width, unsigned long height) {
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

// ---- PNG ---------------------------------------------------------------------

struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string_view in;
  std::size_t at = 0;
  std::vector<png_bytep> rows;
  Picture picture;

  PngRead() = default;
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;
  ~PngRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void png_read_memory(png_structp png, png_bytep out, png_size_t count) {
  auto& r = *static_cast<PngRead*>(png_get_io_ptr(png));
  if (count > r.in.size() - r.at) png_error(png, "data ends early");
  std::memcpy(out, r.in.data() + r.at, count);
  r.at += count;
}

[[noreturn]] void png_fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) {}

// No local here has a destructor, and none is read after the jump.
bool png_decode(PngRead& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r, png_read_memory);
  // A header that claims more is an error of png_read_info itself.
  png_set_user_limits(r.png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(r.png, r.info);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  if (!fits(width, height)) return false;

  // Plain sample conversions only, no gamma: the pixels as the file holds them.
  const int colour = png_get_color_type(r.png, r.info);
  png_set_expand(r.png);  // palette to RGB, grey under 8 bits to 8, tRNS to alpha
  if (png_get_bit_depth(r.png, r.info) == 16) png_set_scale_16(r.png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r.png, r.info, PNG_INFO_tRNS))
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != static_cast<std::size_t>(width) * 4) return false;

  allocate(r.picture, width, height);
  r.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    r.rows[y] = r.picture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  png_read_image(r.png, r.rows.data());
  // What follows the pixels (IEND, text chunks) changes nothing shown.
  return true;
}

std::optional<Picture> decode_png(std::string_view bytes) {
  PngRead r;
  r.in = bytes;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!r.png) return std::nullopt;
  r.info = png_create_info_struct(r.png);
  if (!r.info || !png_decode(r)) return std::nullopt;
  return std::move(r.picture);
}

// ---- JPEG --------------------------------------------------------------------

// TurboJPEG's own bound: a progressive file of a few kilobytes can otherwise
// hold thousands of scans and keep the decoder busy for minutes.
constexpr int kMaxJpegScans = 500;

struct JpegError {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
};

struct JpegRead {
  jpeg_decompress_struct info{};
  JpegError error{};
  jpeg_progress_mgr progress{};
  bool created = false;
  std::vector<JSAMPLE> row;  // one CMYK row, converted to RGBA as it is read
  Picture picture;

  JpegRead() = default;
  JpegRead(const JpegRead&) = delete;
  JpegRead& operator=(const JpegRead&) = delete;
  ~JpegRead() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// libjpeg goes on past corrupt data with a warning, filling in grey; such a
// picture is damaged, and refused like any other.
void jpeg_message(j_common_ptr info, int level) {
  if (level < 0) jpeg_fail(info);
}

void jpeg_quiet(j_common_ptr) {}

void jpeg_count_scans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) jpeg_fail(info);
}

// CMYK as Adobe programs store it, inverted: 255 means no ink.
void cmyk_to_rgba(const JSAMPLE* cmyk, std::uint8_t* rgba, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    const unsigned k = cmyk[3];
    for (int c = 0; c < 3; ++c) rgba[c] = static_cast<std::uint8_t>((cmyk[c] * k + 127) / 255);
    rgba[3] = 0xFF;
  }
}

// No local here has a destructor, and none is read after the jump.
bool jpeg_decode(JpegRead& r, std::string_view bytes) {
  r.info.err = jpeg_std_error(&r.error.manager);
  r.error.manager.error_exit = jpeg_fail;
  r.error.manager.emit_message = jpeg_message;
  r.error.manager.output_message = jpeg_quiet;
  if (setjmp(r.error.jump)) return false;
  jpeg_create_decompress(&r.info);
  r.created = true;
  r.progress.progress_monitor = jpeg_count_scans;
  r.info.progress = &r.progress;
  jpeg_mem_src(&r.info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&r.info, TRUE) != JPEG_HEADER_OK) return false;
  if (!fits(r.info.image_width, r.info.image_height)) return false;

  const bool cmyk = r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK;
  r.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&r.info);
  const JDIMENSION width = r.info.output_width;
  const JDIMENSION height = r.info.output_height;
  if (!fits(width, height) || r.info.output_components != 4) return false;

  allocate(r.picture, width, height);
  if (cmyk) r.row.resize(static_cast<std::size_t>(width) * 4);
  while (r.info.output_scanline < height) {
    std::uint8_t* out =
        r.picture.rgba.data() + static_cast<std::size_t>(r.info.output_scanline) * width * 4;
    JSAMPROW target = cmyk ? r.row.data() : out;
    if (jpeg_read_scanlines(&r.info, &target, 1) != 1) return false;
    if (cmyk) cmyk_to_rgba(r.row.data(), out, width);
  }
  // Not finished: what follows the last scan (the end marker) changes nothing shown.
  return true;
}

std::optional<Picture> decode_jpeg(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<unsigned long>::max()) return std::nullopt;
  JpegRead r;
  if (!jpeg_decode(r, bytes)) return std::nullopt;
  return std::move(r.picture);
}

}  // namespace

std::optional<Picture> decode_picture(std::string_view bytes) {
  try {
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return decode_png(bytes);
    if (starts_with(bytes, "\xFF\xD8\xFF")) return decode_jpeg(bytes);
    if (starts_with(bytes, "BM")) return decode_bmp(bytes);
  } catch (const std::bad_alloc&) {
    // The pixels of a picture that fits did not find room: not shown.
  }
  return std::nullopt;
}

}  // namespace corvind::net
