// Every position and size is computed in 64 bits from values of at most 32,
// so no sum or product below can wrap; each one is checked against the bytes
// there are before it is read.
#include "net/bmp.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace corvind::net {

namespace {

constexpr std::uint64_t kFileHeader = 14;
constexpr std::uint32_t kRgb = 0;        // BI_RGB
constexpr std::uint32_t kBitfields = 3;  // BI_BITFIELDS

std::uint32_t u16(std::string_view b, std::uint64_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

std::uint32_t u32(std::string_view b, std::uint64_t at) {
  return u16(b, at) | u16(b, at + 2) << 16;
}

// One channel of a BI_BITFIELDS pixel: a run of set bits, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // the largest value the run holds

  std::uint8_t of(std::uint32_t pixel) const {
    if (mask == 0) return 0xFF;  // an absent alpha: opaque
    const std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

// None for a mask whose bits are not one run.
std::optional<Channel> channel(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  c.shift = std::countr_zero(mask);
  c.max = std::uint64_t{mask} >> c.shift;
  if ((c.max & (c.max + 1)) != 0) return std::nullopt;
  return c;
}

struct Layout {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool top_down = false;
  unsigned bits = 0;                      // per pixel
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::uint64_t palette_at = 0;
  std::uint64_t colours = 0;  // palette entries
  std::uint64_t entry = 4;    // bytes per palette entry
  std::uint64_t pixels_at = 0;
  std::uint64_t stride = 0;  // bytes per row, padded to 4
};

bool fits_side(std::uint64_t side) {
  return side >= 1 && side <= static_cast<std::uint64_t>(kMaxPictureSide);
}

// The header's description of the pixels, each field checked against the
// bytes there are.
std::optional<Layout> read_layout(std::string_view b) {
  const std::uint64_t size = b.size();
  if (size < kFileHeader + 4 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  Layout l;
  l.pixels_at = u32(b, 10);
  const std::uint64_t header = u32(b, 14);
  if (header != 12 && header != 40 && header != 52 && header != 56 && header != 108 &&
      header != 124)
    return std::nullopt;  // OS/2 2.x and unknown headers
  if (kFileHeader + header > size) return std::nullopt;

  std::uint32_t compression = kRgb;
  std::uint64_t colours_used = 0;
  std::uint32_t planes = 0;
  if (header == 12) {
    l.width = u16(b, 18);
    l.height = u16(b, 20);
    planes = u16(b, 22);
    l.bits = u16(b, 24);
    l.entry = 3;
    if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 24) return std::nullopt;
  } else {
    const auto width = static_cast<std::int32_t>(u32(b, 18));
    const auto height = static_cast<std::int32_t>(u32(b, 22));
    if (width <= 0) return std::nullopt;
    l.width = static_cast<std::uint64_t>(width);
    l.top_down = height < 0;
    l.height = static_cast<std::uint64_t>(l.top_down ? -std::int64_t{height} : height);
    planes = u16(b, 26);
    l.bits = u16(b, 28);
    compression = u32(b, 30);
    colours_used = u32(b, 46);
  }
  if (!fits_side(l.width) || !fits_side(l.height) || planes != 1) return std::nullopt;

  std::uint64_t tables_at = kFileHeader + header;
  switch (l.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (compression != kRgb) return std::nullopt;
      break;
    case 16:
    case 32:
      if (compression == kRgb) {
        if (l.bits == 16) {
          l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
        } else {
          l.masks[0] = 0xFF0000, l.masks[1] = 0xFF00, l.masks[2] = 0xFF;
        }
      } else if (compression == kBitfields) {
        // The 40-byte header is followed by three masks; the larger ones hold
        // them, from 56 bytes on with an alpha mask.
        const std::uint64_t masks_at = kFileHeader + 40;
        if (header == 40) tables_at += 12;
        if (tables_at > size) return std::nullopt;
        for (int i = 0; i < (header >= 56 ? 4 : 3); ++i) l.masks[i] = u32(b, masks_at + 4 * i);
      } else {
        return std::nullopt;  // RLE, JPEG, PNG, CMYK and the rest
      }
      break;
    default:
      return std::nullopt;
  }

  if (l.bits <= 8) {
    const std::uint64_t most = std::uint64_t{1} << l.bits;
    l.colours = colours_used == 0 ? most : colours_used;
    if (l.colours > most) return std::nullopt;
  }
  l.palette_at = tables_at;
  if (l.palette_at + l.colours * l.entry > l.pixels_at) return std::nullopt;

  l.stride = (l.width * l.bits + 31) / 32 * 4;
  if (l.pixels_at > size || l.stride * l.height > size - l.pixels_at) return std::nullopt;
  return l;
}

using Rgba = std::array<std::uint8_t, 4>;

void read_palette(std::string_view b, const Layout& l, std::array<Rgba, 256>& palette) {
  for (std::uint64_t i = 0; i < l.colours; ++i) {
    const std::uint64_t at = l.palette_at + i * l.entry;
    palette[i] = {static_cast<std::uint8_t>(b[at + 2]), static_cast<std::uint8_t>(b[at + 1]),
                  static_cast<std::uint8_t>(b[at]), 0xFF};
  }
}

// Pixels of one row in the file to RGBA; false when an index names no colour.
bool palette_row(const unsigned char* in, const Layout& l, const std::array<Rgba, 256>& palette,
                 std::uint8_t* out) {
  const unsigned per_byte = 8 / l.bits;
  const unsigned low = (1u << l.bits) - 1;
  for (std::uint64_t x = 0; x < l.width; ++x, out += 4) {
    const unsigned byte = in[x / per_byte];
    const unsigned slot = static_cast<unsigned>(x % per_byte);
    const unsigned index = (byte >> (8 - l.bits * (slot + 1))) & low;  // leftmost pixel highest
    if (index >= l.colours) return false;
    for (int c = 0; c < 4; ++c) out[c] = palette[index][c];
  }
  return true;
}

void direct_row(const unsigned char* in, const Layout& l, const std::array<Channel, 4>& channels,
                std::uint8_t* out) {
  const unsigned bytes = l.bits / 8;
  for (std::uint64_t x = 0; x < l.width; ++x, in += bytes, out += 4) {
    if (l.bits == 24) {
      out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 0xFF;
      continue;
    }
    std::uint32_t pixel = in[0] | in[1] << 8;
    if (bytes == 4) pixel |= static_cast<std::uint32_t>(in[2]) << 16 | std::uint32_t{in[3]} << 24;
    for (int c = 0; c < 4; ++c) out[c] = channels[c].of(pixel);
  }
}

// Masks of direct pixels: red, green and blue present, one run each, apart
// from each other and from alpha, inside the pixel.
std::optional<std::array<Channel, 4>> read_channels(const Layout& l) {
  std::array<Channel, 4> channels;
  std::uint32_t seen = 0;
  const std::uint64_t inside = (std::uint64_t{1} << l.bits) - 1;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t mask = l.masks[c];
    if ((c < 3 && mask == 0) || (mask & seen) != 0 || mask > inside) return std::nullopt;
    const auto ch = channel(mask);
    if (!ch) return std::nullopt;
    channels[c] = *ch;
    seen |= mask;
  }
  return channels;
}

}  // namespace

std::optional<Picture> decode_bmp(std::string_view bytes) {
  const auto layout = read_layout(bytes);
  if (!layout) return std::nullopt;
  const Layout& l = *layout;
  std::array<Rgba, 256> palette{};
  std::optional<std::array<Channel, 4>> channels;
  if (l.bits <= 8) {
    read_palette(bytes, l, palette);
  } else if (l.bits != 24) {
    channels = read_channels(l);
    if (!channels) return std::nullopt;
  }

  Picture picture;
  picture.width = static_cast<int>(l.width);
  picture.height = static_cast<int>(l.height);
  picture.rgba.assign(l.width * l.height * 4, 0);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::uint64_t row = 0; row < l.height; ++row) {
    const unsigned char* in = data + l.pixels_at + row * l.stride;
    const std::uint64_t y = l.top_down ? row : l.height - 1 - row;
    std::uint8_t* out = picture.rgba.data() + y * l.width * 4;
    if (l.bits <= 8) {
      if (!palette_row(in, l, palette, out)) return std::nullopt;
    } else {
      direct_row(in, l, channels ? *channels : std::array<Channel, 4>{}, out);
    }
  }
  return picture;
}

}  // namespace corvind::net
