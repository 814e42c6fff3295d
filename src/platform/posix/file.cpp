#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/platform.h"

namespace corvind::platform {

namespace {
void describe_errno(std::string* error) {
  if (error) *error = std::generic_category().message(errno);
}
}  // namespace

std::FILE* open_for_write(const std::filesystem::path& path, bool owner_only, std::string* error) {
  // The mode is given at creation so that a secret is never readable by
  // others, not even between the open and a later chmod.
  const mode_t mode = owner_only ? 0600 : 0666;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    describe_errno(error);
    return nullptr;
  }
  // A file left from an earlier run keeps its old mode through O_CREAT.
  if (owner_only && ::fchmod(fd, 0600) != 0) {
    describe_errno(error);
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    describe_errno(error);
    ::close(fd);
  }
  return file;
}

bool flush_to_disk(std::FILE* file, std::string* error) {
  if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
    describe_errno(error);
    return false;
  }
  return true;
}

}  // namespace corvind::platform
