/*
 * Strict decoding of standard Base64. Each four-character group becomes up to three bytes, and
 * padding is accepted only in the final group. A group whose padded-off bits are nonzero is
 * refused, so every accepted text has exactly one decoding.
 */
#include "auth/base64.h"

#include <cstdint>

namespace corvind::auth {

namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    int pad = 0;
    // Only the last group may carry padding: "==" drops two output bytes and "=" drops one. A "="
    // anywhere else reaches sextet and fails, as in "Z===", whose second character is read.
    if (last && text[at + 3] == '=') pad = text[at + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (int i = 0; i < 4 - pad; ++i) {
      const int v = sextet(text[at + i]);
      if (v < 0) return std::nullopt;  // also a "=" anywhere but the end
      // The four sextets fill bits 23 down to 0, the first at the top. For "Zg==", 25 goes in at
      // bit 18 and 32 at bit 12, giving 0x660000, whose top byte is 'f'.
      group |= static_cast<std::uint32_t>(v) << (18 - 6 * i);
    }
    // Bits past the last whole byte must be zero, or two texts would decode alike.
    if ((pad == 1 && (group & 0xff) != 0) || (pad == 2 && (group & 0xffff) != 0))
      return std::nullopt;
    out.push_back(static_cast<char>(group >> 16));
    if (pad < 2) out.push_back(static_cast<char>((group >> 8) & 0xff));
    if (pad < 1) out.push_back(static_cast<char>(group & 0xff));
  }
  return out;
}

}  // namespace corvind::auth
