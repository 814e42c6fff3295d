// The parts of the platform layer that read the same on both sides.
#include <utility>

#include "platform/platform.h"
#include "platform/side.h"

namespace corvind::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : first(std::exchange(other.first, kNoHandle)),
      second(std::exchange(other.second, kNoHandle)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    side::close_handle(first);
    side::close_handle(second);
    first = std::exchange(other.first, kNoHandle);
    second = std::exchange(other.second, kNoHandle);
  }
  return *this;
}

OutputFile::~OutputFile() {
  side::close_handle(first);
  side::close_handle(second);
}

FileLock::FileLock(FileLock&& other) noexcept : handle(std::exchange(other.handle, kNoHandle)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    unlock_file(*this);
    handle = std::exchange(other.handle, kNoHandle);
  }
  return *this;
}

FileLock::~FileLock() {
  unlock_file(*this);
}

std::optional<std::filesystem::path> executable_path(std::string* error) {
  struct Found {
    std::optional<std::filesystem::path> path;
    std::string error;
  };
  // Once: a replaced file must not change the answer (Linux then names the
  // old file "... (deleted)").
  static const Found found = [] {
    Found f;
    f.path = side::find_executable(&f.error);
    return f;
  }();
  if (!found.path && error) *error = found.error;
  return found.path;
}

}  // namespace corvind::platform
