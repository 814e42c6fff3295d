// Digests through the system's CNG (BCrypt) on Windows; digest_evp.cpp is the
// OpenSSL side. Each algorithm provider is opened once for the process: opening
// one costs far more than hashing a small file, and a provider may be shared by
// any number of threads.

// clang-format off
// windows.h first: the other system headers build on its types.
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "net/digest.h"

namespace corvind::net {

// Named rather than in the anonymous namespace: Hasher::Impl, which has
// external linkage, points to one.
namespace cng {
struct Provider {
  BCRYPT_ALG_HANDLE handle = nullptr;
  DWORD object_size = 0;
  DWORD digest_size = 0;
};
}  // namespace cng

namespace {

using cng::Provider;

Provider open_provider(const wchar_t* id) {
  Provider p;
  if (BCryptOpenAlgorithmProvider(&p.handle, id, nullptr, 0) < 0) return Provider{};
  ULONG got = 0;
  if (BCryptGetProperty(p.handle, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&p.object_size),
                        sizeof p.object_size, &got, 0) < 0 ||
      BCryptGetProperty(p.handle, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&p.digest_size),
                        sizeof p.digest_size, &got, 0) < 0) {
    BCryptCloseAlgorithmProvider(p.handle, 0);
    return Provider{};
  }
  return p;
}

const Provider& provider(HashKind kind) {
  // Function-local statics: opened on first use, once, whichever thread asks.
  static const Provider sha1 = open_provider(BCRYPT_SHA1_ALGORITHM);
  static const Provider sha256 = open_provider(BCRYPT_SHA256_ALGORITHM);
  static const Provider sha512 = open_provider(BCRYPT_SHA512_ALGORITHM);
  switch (kind) {
    case HashKind::Sha1:
      return sha1;
    case HashKind::Sha256:
      return sha256;
    default:  // any other stored value names the widest digest
      return sha512;
  }
}

}  // namespace

struct Hasher::Impl {
  const Provider* provider = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;  // the hash state lives in memory we own
  ~Impl() {
    if (hash) BCryptDestroyHash(hash);
  }
};

Hasher::Hasher(HashKind kind) : impl(std::make_unique<Impl>()) {
  impl->provider = &provider(kind);
  // A provider or hash that failed to start yields an empty digest text, which
  // never matches an expected one.
  if (!impl->provider->handle) return;
  impl->object.resize(impl->provider->object_size);
  if (BCryptCreateHash(impl->provider->handle, &impl->hash, impl->object.data(),
                       static_cast<ULONG>(impl->object.size()), nullptr, 0, 0) < 0)
    impl->hash = nullptr;
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) {
  if (!impl || !impl->hash) return;
  // BCryptHashData takes a 32-bit length.
  constexpr std::size_t kPiece = 1u << 30;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kPiece);
    if (BCryptHashData(impl->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                       static_cast<ULONG>(n), 0) < 0) {
      BCryptDestroyHash(impl->hash);
      impl->hash = nullptr;
      return;
    }
    bytes.remove_prefix(n);
  }
}

std::string Hasher::hex_final() {
  if (!impl || !impl->hash) return {};
  std::string out(impl->provider->digest_size, '\0');
  const bool ok = BCryptFinishHash(impl->hash, reinterpret_cast<PUCHAR>(out.data()),
                                   static_cast<ULONG>(out.size()), 0) >= 0;
  impl.reset();
  if (!ok) return {};
  return hex_encode(out);
}

}  // namespace corvind::net
