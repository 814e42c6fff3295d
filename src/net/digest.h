// Hex digests. Lower-case hexadecimal, two digits per byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvind::net {

enum class HashKind : std::uint8_t { Sha1 = 0, Sha256 = 1, Sha512 = 2 };

std::string hex_encode(std::string_view bytes);
std::string hex_digest(HashKind kind, std::string_view bytes);

// Incremental form, for bodies hashed while they stream to disk.
struct Hasher {
  struct Impl;
  std::unique_ptr<Impl> impl;
  explicit Hasher(HashKind kind);
  ~Hasher();
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;
  void update(std::string_view bytes);
  std::string hex_final();  // the hasher is spent afterwards
};

// The digest of a file's content, read in pieces; none when it cannot be read whole.
std::optional<std::string> file_hex_digest(HashKind kind, const std::filesystem::path& path);

// Digest texts equal when of equal length and equal ignoring ASCII case.
bool digest_matches(std::string_view computed, std::string_view expected);

}  // namespace corvind::net
