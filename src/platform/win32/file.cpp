#include <io.h>

#include <cerrno>
#include <system_error>

#include "platform/platform.h"

namespace corvind::platform {

namespace {
void describe_errno(std::string* error) {
  if (error) *error = std::generic_category().message(errno);
}
}  // namespace

// On Windows the per-user folder already keeps other users out, and the
// secrets inside the file are protected by the system's data protection; the
// flag changes nothing here.
std::FILE* open_for_write(const std::filesystem::path& path, bool /*owner_only*/,
                          std::string* error) {
  std::FILE* file = ::_wfopen(path.c_str(), L"wb");
  if (!file) describe_errno(error);
  return file;
}

bool flush_to_disk(std::FILE* file, std::string* error) {
  if (std::fflush(file) != 0 || ::_commit(::_fileno(file)) != 0) {
    describe_errno(error);
    return false;
  }
  return true;
}

}  // namespace corvind::platform
