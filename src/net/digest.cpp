// Digests through OpenSSL's EVP interface; the Windows build may put BCrypt
// behind this same file.
#include "net/digest.h"

#include <openssl/evp.h>

#include <cstddef>

namespace corvind::net {

namespace {

const EVP_MD* algorithm(HashKind kind) {
  switch (kind) {
    case HashKind::Sha1:
      return EVP_sha1();
    case HashKind::Sha256:
      return EVP_sha256();
    default:  // any other stored value names the widest digest
      return EVP_sha512();
  }
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

struct Hasher::Impl {
  EVP_MD_CTX* ctx = nullptr;
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

Hasher::Hasher(HashKind kind) : impl(std::make_unique<Impl>()) {
  impl->ctx = EVP_MD_CTX_new();
  // Only allocation can fail here; a context that failed to start yields an
  // empty digest text, which never matches an expected one.
  if (impl->ctx && EVP_DigestInit_ex(impl->ctx, algorithm(kind), nullptr) != 1) {
    EVP_MD_CTX_free(impl->ctx);
    impl->ctx = nullptr;
  }
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) {
  if (impl && impl->ctx && !bytes.empty()) EVP_DigestUpdate(impl->ctx, bytes.data(), bytes.size());
}

std::string Hasher::hex_final() {
  if (!impl || !impl->ctx) return {};
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = EVP_DigestFinal_ex(impl->ctx, out, &length) == 1;
  impl.reset();
  if (!ok) return {};
  return hex_encode(std::string_view(reinterpret_cast<const char*>(out), length));
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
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

bool digest_matches(std::string_view computed, std::string_view expected) {
  if (computed.size() != expected.size()) return false;
  for (std::size_t i = 0; i < computed.size(); ++i) {
    if (lower_ascii(computed[i]) != lower_ascii(expected[i])) return false;
  }
  return true;
}

}  // namespace corvind::net
