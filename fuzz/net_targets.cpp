// Bytes straight from a server: gzip bodies, Base64 texts, pictures.
#include <algorithm>
#include <optional>

#include "auth/base64.h"
#include "checks.h"
#include "net/bmp.h"
#include "net/picture.h"
#include "net/texture.h"
#include "net/transport.h"

namespace corvind::fuzz {

namespace {

// 64 << 20 is 64 MiB; a small input that inflates past it ends in a refused feed.
constexpr std::size_t kMaxOutput = 64 << 20;  // a gzip bomb stops here

// Outcome of one decoding run; complete stays false when a feed fails, and bytes and complete are
// compared only when ok.
struct Decoded {
  bool ok = true;
  std::string bytes;
  bool complete = false;
};

// The body fed in the pieces given; the decoder's verdict must not depend on them.
Decoded gunzip_in_pieces(std::string_view input, std::size_t cut) {
  net::detail::Gunzip gunzip;
  Decoded d;
  const auto out = [&](std::string_view piece) -> Status {
    if (d.bytes.size() + piece.size() > kMaxOutput) return fail("too large");
    d.bytes.append(piece);
    return {};
  };
  // Always two feeds, the body before and after cut; with cut equal to the size the second piece
  // is empty, which is how the whole body is fed at once.
  for (const std::string_view part : {input.substr(0, cut), input.substr(cut)}) {
    if (!gunzip.feed(part, out)) {
      d.ok = false;
      return d;
    }
  }
  d.complete = gunzip.complete();
  return d;
}

// Appends the low `bytes` bytes of v, least significant first; for example v = 0x0102 with bytes 2
// appends 02 then 01.
void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The picture as the plainest BMP that holds alpha: a V5 header, 32 bits in
// bit fields, rows top-down.
std::string write_bmp(const net::Picture& p) {
  // Counts bytes of the RGBA buffer, which is also the size of the 32-bit pixel data since each
  // pixel takes four bytes.
  const auto pixels = static_cast<std::uint32_t>(p.rgba.size());
  std::string out = "BM";
  put_le(out, 14 + 124 + pixels, 4);
  put_le(out, 0, 4);
  put_le(out, 14 + 124, 4);
  put_le(out, 124, 4);
  put_le(out, static_cast<std::uint32_t>(p.width), 4);
  // A negative height marks rows stored top-down, the order of rgba.
  put_le(out, static_cast<std::uint32_t>(-p.height), 4);
  put_le(out, 1, 2);
  put_le(out, 32, 2);
  put_le(out, 3, 4);  // BI_BITFIELDS
  put_le(out, pixels, 4);
  out.append(16, '\0');
  // Masks for red, green, blue and alpha in that order, matching the pixels below, which pack
  // A,R,G,B from high to low byte and so are written as B,G,R,A.
  for (const std::uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) put_le(out, mask, 4);
  // Zero-fills the rest of the 124-byte V5 header after the masks, so the pixels start at offset
  // 138 as the header states.
  out.resize(14 + 124, '\0');
  for (std::size_t i = 0; i < p.rgba.size(); i += 4)
    put_le(out,
           std::uint32_t{p.rgba[i + 2]} | std::uint32_t{p.rgba[i + 1]} << 8 |
               std::uint32_t{p.rgba[i]} << 16 | std::uint32_t{p.rgba[i + 3]} << 24,
           4);
  return out;
}

// Standard alphabet with '=' padding: each group of up to three bytes gives four characters, k <=
// n choosing which carry data. For example, the one byte 0x4D gives v = 0x4D0000 and n = 1, hence
// "TQ==".
std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

}  // namespace

std::string check_gunzip(std::string_view input) {
  const Decoded whole = gunzip_in_pieces(input, input.size());
  // The cut comes from the first byte modulo the size, so the fuzzer steers it; an empty input
  // cuts at 0.
  const std::size_t cut = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % input.size();
  const Decoded split = gunzip_in_pieces(input, cut);
  if (whole.ok != split.ok) return "the verdict depends on where the body was cut";
  if (whole.ok && (whole.bytes != split.bytes || whole.complete != split.complete))
    return "the decoded body depends on where the body was cut";
  return "";
}

std::string check_base64(std::string_view input) {
  // Two directions: any text the decoder accepts must be exactly what this encoder writes for its
  // bytes, so no second spelling is taken; and the input's own bytes, encoded, must decode back
  // unchanged.
  if (const auto decoded = auth::base64_decode(input); decoded && base64_encode(*decoded) != input)
    return "accepted a text that is not the one form of its bytes";
  const std::string encoded = base64_encode(input);
  const auto back = auth::base64_decode(encoded);
  if (!back || *back != input) return "refused or changed the encoding of some bytes: " + encoded;
  return "";
}

std::string check_bmp(std::string_view input) {
  const auto picture = net::decode_bmp(input);
  // Both readers must agree on success and on the pixels; sizes are then checked on the BMP result
  // alone.
  if (input.substr(0, 2) == "BM") {  // others go to the other readers
    const auto through_any = net::decode_picture(input);
    if (picture.has_value() != through_any.has_value() ||
        (picture && through_any->rgba != picture->rgba))
      return "decode_picture and decode_bmp disagree";
  }
  if (!picture) return "";
  const auto width = static_cast<std::size_t>(picture->width);
  const auto height = static_cast<std::size_t>(picture->height);
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return "a size out of bounds";
  if (picture->rgba.size() != width * height * 4) return "the pixels do not match the size";
  // Even 1-bit rows after the smallest header take this much: no pixel from nothing.
  if (input.size() < 14 + 12 + (width + 31) / 32 * 4 * height) return "more pixels than bytes";
  // Written top-down with alpha, the decoded picture must read back with the same size and pixels.
  const auto again = net::decode_bmp(write_bmp(*picture));
  if (!again || again->width != picture->width || again->height != picture->height ||
      again->rgba != picture->rgba)
    return "the picture written again as BMP reads differently";
  return "";
}

std::string check_texture(std::string_view input) {
  GuiContext gui;
  // The texture maker only wraps the Texture in a shared pointer, so the check sees the pixels as
  // texture_from_bytes handed them over.
  gui.create_texture = [](Texture t) { return std::make_shared<const Texture>(std::move(t)); };
  const auto texture = net::texture_from_bytes(gui, "fuzz", input);
  // A refused picture is no failure; only an accepted one must meet these bounds.
  if (!texture) return "";
  const Texture& t = **texture;
  if (t.width < 1 || t.height < 1) return "an empty picture became a texture";
  if (t.width > 4096 || t.height > 4096) return "a picture beyond 4096 x 4096 became a texture";
  if (t.rgba.size() != static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4)
    return "the pixels do not match the size";
  if (t.name != "fuzz") return "the texture lost its name";
  return "";
}

}  // namespace corvind::fuzz
