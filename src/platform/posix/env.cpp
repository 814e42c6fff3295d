#include <cstdlib>

#include "platform/platform.h"

namespace corvind::platform {

std::optional<std::string> env_var(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace corvind::platform
