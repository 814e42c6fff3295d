// What every digest back end shares: hex texts and their comparison.
#include "net/digest.h"

#include <cstddef>
#include <fstream>
#include <vector>

namespace corvind::net {

namespace {

// Folds only ASCII A to Z; every other byte, non-ASCII included, passes through unchanged, so
// comparison stays byte by byte.
char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The cast to unsigned char keeps bytes of 0x80 and up from shifting as negative values and
    // indexing outside kDigits.
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The high nibble comes first: byte 0xA0 writes 'a' then '0'.
    text[2 * i] = kDigits[b >> 4];
    text[2 * i + 1] = kDigits[b & 0x0F];
  }
  return text;
}

std::string hex_digest(HashKind kind, std::string_view bytes) {
  Hasher hasher(kind);
  hasher.update(bytes);
  return hasher.hex_final();
}

std::optional<std::string> file_hex_digest(HashKind kind, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Hasher hasher(kind);
  // One 256 KiB buffer is reused for every read, so memory stays fixed whatever the file size.
  std::vector<char> buffer(256 * 1024);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // gcount() counts the bytes the last read actually delivered, so a short final read is hashed
    // exactly and an empty one adds nothing.
    hasher.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  // The loop ends at the first failed read, which counts as success only when it stopped at end of
  // file.
  if (in.bad() || !in.eof()) return std::nullopt;
  return hasher.hex_final();
}

bool digest_matches(std::string_view computed, std::string_view expected) {
  // Unequal lengths never match, so a truncated or padded text fails at once.
  if (computed.size() != expected.size()) return false;
  for (std::size_t i = 0; i < computed.size(); ++i) {
    if (lower_ascii(computed[i]) != lower_ascii(expected[i])) return false;
  }
  return true;
}

}  // namespace corvind::net
