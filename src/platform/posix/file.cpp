#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "platform/side.h"

namespace corvind::platform {

namespace {
void describe_errno(std::string* error) {
  if (error) *error = std::generic_category().message(errno);
}
}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::string* error) {
  // Non-blocking: opening a FIFO for reading would otherwise wait for a
  // writer. The type of what was opened decides, not a look at the path
  // before, so that nothing can take the file's place in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    describe_errno(error);
    return std::nullopt;
  }
  // Closes the file and gives none, with the description of `code`, or with
  // `text` when there is no error code for the refusal.
  const auto refuse = [&](int code, const char* text = nullptr) -> std::optional<std::string> {
    if (error) *error = text ? text : std::generic_category().message(code);
    ::close(fd);
    return std::nullopt;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return refuse(errno);
  if (S_ISDIR(info.st_mode)) return refuse(EISDIR);
  if (!S_ISREG(info.st_mode)) return refuse(0, side::kNotARegularFile);
  std::string bytes;
  try {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return refuse(errno);
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  } catch (const std::exception&) {  // no memory for the bytes
    return refuse(ENOMEM);
  }
  ::close(fd);
  return bytes;
}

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
