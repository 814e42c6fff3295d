/*
 * Turns platform::read_regular_file's out-parameter error text into a failed Result.
 */
#include "core/file_read.h"

#include "platform/platform.h"

namespace corvind {

Result<std::string> read_file(const std::filesystem::path& path) {
  std::string error;
  auto bytes = platform::read_regular_file(path, &error);
  if (!bytes) return fail(std::move(error));
  return std::move(*bytes);
}

}  // namespace corvind
