// Picture bytes from outside (ads, event pictures, skins, the window's own
// pictures) to 8-bit RGBA. PNG, JPEG or BMP, recognised from the content: PNG
// and JPEG decoded by libpng and libjpeg-turbo, which are maintained for
// hostile input, BMP by a strict reader of ours (bmp.h).
//
// The size comes from the header before any pixel is decoded: an empty picture
// or one wider or taller than kMaxPictureSide is refused, so a few bytes can
// never demand more than 64 MiB of pixels. A damaged picture is refused as a
// whole, never shown in part; nothing is reported and nothing ends the process.
//
// Pure: callable from any thread, needs no window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvind::net {

// Far above the largest ad, event or skin picture.
inline constexpr int kMaxPictureSide = 4096;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

// Every colour type and depth (palette, grey, 16-bit, interlaced, CMYK) comes
// out as 8-bit RGBA. None when the bytes are not a PNG, JPEG or BMP that decodes.
std::optional<Picture> decode_picture(std::string_view bytes);

}  // namespace corvind::net
