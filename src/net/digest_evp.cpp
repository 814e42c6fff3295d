// Digests through OpenSSL's EVP interface (digest_bcrypt.cpp is the Windows side).
#include <openssl/evp.h>

#include "net/digest.h"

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

}  // namespace corvind::net
