/*
 * Reads and sets this process's environment variables through the C library; an unset variable
 * reads as none.
 */
#include <cstdlib>

#include "platform/platform.h"

namespace corvind::platform {

std::optional<std::string> env_var(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace corvind::platform

namespace corvind::platform {

void set_env_var(const std::string& name, const std::optional<std::string>& value) {
  // The 1 tells setenv to overwrite an existing value; with no value, the variable is removed.
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace corvind::platform
