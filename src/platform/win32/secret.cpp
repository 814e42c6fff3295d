// The tokens in launcher.json under the system's per-user data protection
// (DPAPI): only the same user on the same machine can read them back.

// clang-format off
// windows.h first: the other system headers build on its types.
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "platform/platform.h"

namespace corvind::platform {

namespace {

constexpr std::string_view kPrefix = "dpapi:";

struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  ~LocalBlob() {
    if (blob.pbData) LocalFree(blob.pbData);
  }
};

DATA_BLOB view(const std::string& bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                   reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

std::optional<std::string> protect_secret(const std::string& plain) {
  DATA_BLOB in = view(plain);
  LocalBlob out;
  // No prompt ever: the launcher may run without anyone at the screen.
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out.blob))
    return std::nullopt;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  if (!CryptBinaryToStringA(out.blob.pbData, out.blob.cbData, flags, nullptr, &length))
    return std::nullopt;
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(out.blob.pbData, out.blob.cbData, flags, text.data(), &length))
    return std::nullopt;
  text.resize(length);  // the count no longer includes the terminating zero
  return std::string(kPrefix) + text;
}

std::optional<std::string> unprotect_secret(const std::string& stored) {
  if (!stored.starts_with(kPrefix)) return stored;
  const std::string_view text = std::string_view(stored).substr(kPrefix.size());
  DWORD size = 0;
  if (text.empty() || !CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()),
                                            CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
    return std::nullopt;
  std::string blob(size, '\0');
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(blob.data()), &size, nullptr, nullptr))
    return std::nullopt;
  blob.resize(size);
  DATA_BLOB in = view(blob);
  LocalBlob out;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob))
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

}  // namespace corvind::platform
