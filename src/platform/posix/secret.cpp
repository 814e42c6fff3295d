#include "platform/platform.h"

namespace corvind::platform {

// The settings file is created readable by its owner only (open_for_write);
// there is no per-user key store to add to that here.
std::optional<std::string> protect_secret(const std::string& plain) {
  return plain;
}

std::optional<std::string> unprotect_secret(const std::string& stored) {
  return stored;
}

}  // namespace corvind::platform
