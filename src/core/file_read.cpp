#include "core/file_read.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace corvind {

Result<std::string> read_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail(std::strerror(EISDIR));
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(std::strerror(errno ? errno : ENOENT));
    in.exceptions(std::ios::badbit);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace corvind
