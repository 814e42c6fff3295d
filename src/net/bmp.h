// BMP bytes to 8-bit RGBA: the forms Windows programs write. Ours, because
// the one maintained reader Debian packages (stb_image) has undefined
// behaviour on hostile input, and the format is small enough to read strictly.
//
// Read: the OS/2 1.x header (12 bytes) and the Windows headers of 40, 52, 56,
// 108 (V4) and 124 (V5) bytes; 1-, 4- and 8-bit palettes; 16-, 24- and 32-bit
// pixels, BI_RGB or BI_BITFIELDS; rows bottom-up or top-down (negative height).
// The fourth byte of 32-bit BI_RGB is unused, as Windows draws it: opaque.
// Alpha comes only from an alpha mask (BI_BITFIELDS in a header that has one).
// No colour management: the pixels as the file holds them, as for PNG.
//
// Refused whole: RLE, embedded JPEG or PNG and any other compression; a size
// outside 1..kMaxPictureSide a side; a palette, mask or pixel offset that does
// not fit the file; a pixel that names a colour past the palette; rows that
// end before the last one is whole. All of it is checked from the header
// before any pixel memory is taken.
//
// Pure: callable from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "net/picture.h"

namespace corvind::net {

// None unless the bytes are a whole BMP of a form above.
std::optional<Picture> decode_bmp(std::string_view bytes);

}  // namespace corvind::net
