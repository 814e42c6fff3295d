// OpenSSL's libcrypto is opened at the first digest rather than when the
// program starts (POSIX side; the Windows build hashes with the system's
// BCrypt), for the same reason as libcurl (curl_loader.cpp): the first frame
// needs no digest, and mapping the library cost a few milliseconds of the
// start. The functions the digests call are defined here and forward to the
// library's own.
#include <openssl/evp.h>

#include "net/library_loader.h"

namespace {

namespace loader = corvind::net::loader;

struct Crypto {
  EVP_MD_CTX* (*ctx_new)();
  void (*ctx_free)(EVP_MD_CTX*);
  int (*init)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
  int (*update)(EVP_MD_CTX*, const void*, size_t);
  int (*final)(EVP_MD_CTX*, unsigned char*, unsigned int*);
  int (*digest)(const void*, size_t, unsigned char*, unsigned int*, const EVP_MD*, ENGINE*);
  const EVP_MD* (*md5)();
  const EVP_MD* (*sha1)();
  const EVP_MD* (*sha256)();
  const EVP_MD* (*sha512)();
};

Crypto open_crypto() {
  constexpr const char* kFile = "libcrypto.so.3";
  void* library = loader::open_library(kFile);
  Crypto c{};
  loader::find(library, kFile, c.ctx_new, "EVP_MD_CTX_new");
  loader::find(library, kFile, c.ctx_free, "EVP_MD_CTX_free");
  loader::find(library, kFile, c.init, "EVP_DigestInit_ex");
  loader::find(library, kFile, c.update, "EVP_DigestUpdate");
  loader::find(library, kFile, c.final, "EVP_DigestFinal_ex");
  loader::find(library, kFile, c.digest, "EVP_Digest");
  loader::find(library, kFile, c.md5, "EVP_md5");
  loader::find(library, kFile, c.sha1, "EVP_sha1");
  loader::find(library, kFile, c.sha256, "EVP_sha256");
  loader::find(library, kFile, c.sha512, "EVP_sha512");
  return c;
}

const Crypto& crypto() {
  static const Crypto library = open_crypto();
  return library;
}

}  // namespace

extern "C" {

EVP_MD_CTX* EVP_MD_CTX_new() {
  return crypto().ctx_new();
}
void EVP_MD_CTX_free(EVP_MD_CTX* context) {
  crypto().ctx_free(context);
}
int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine) {
  return crypto().init(context, type, engine);
}
int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t size) {
  return crypto().update(context, data, size);
}
int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* out, unsigned int* size) {
  return crypto().final(context, out, size);
}
int EVP_Digest(const void* data, size_t size, unsigned char* out, unsigned int* out_size,
               const EVP_MD* type, ENGINE* engine) {
  return crypto().digest(data, size, out, out_size, type, engine);
}
const EVP_MD* EVP_md5() {
  return crypto().md5();
}
const EVP_MD* EVP_sha1() {
  return crypto().sha1();
}
const EVP_MD* EVP_sha256() {
  return crypto().sha256();
}
const EVP_MD* EVP_sha512() {
  return crypto().sha512();
}

}  // extern "C"
