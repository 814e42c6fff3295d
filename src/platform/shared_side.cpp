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

bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& working_dir, const OutputFile& output,
                    std::string* error) {
  // A NUL ends the text the system is given: the argument on POSIX, the whole
  // command line on Windows, so the child would run with other arguments than
  // these. The text reaches the player after the start's own words.
  for (const std::string& arg : args)
    if (arg.find('\0') != std::string::npos) {
      if (error) *error = "un argumento contiene un carácter nulo";
      return false;
    }
  return side::start_detached(program, args, working_dir, output, error);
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
