#include "stand_in/native.h"

namespace corvind::stand_in {

std::optional<std::filesystem::path> file_of_handle(std::int64_t handle) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(handle), ec);
  if (ec) return std::nullopt;
  return target;
}

bool has_console_window() {
  return false;
}

std::string command_line() {
  return {};
}

}  // namespace corvind::stand_in
