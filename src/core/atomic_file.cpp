#include "core/atomic_file.h"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/text.h"
#include "platform/platform.h"

namespace corvind {

namespace fs = std::filesystem;

namespace {

// Large enough that a streamed body reaches the disk in few system calls.
constexpr std::size_t kWriteBuffer = 128 * 1024;

std::string errno_text() {
  // A short write with no error set means the system took no byte at all.
  if (errno == 0) return "failed to write whole buffer";
  return platform::describe_error(std::error_code(errno, std::generic_category()));
}

Status create_parent(const fs::path& path) {
  const fs::path parent = path.parent_path();
  if (parent.empty()) return {};
  std::error_code ec;
  fs::create_directories(parent, ec);
  // Another thread may create the same folder at the same moment.
  if (ec && !fs::is_directory(parent)) return fail(platform::describe_error(ec));
  return {};
}

// Closes the file; the description of a failed close (buffered bytes that did
// not reach the file) or none.
std::optional<std::string> close_file(PartFile& part) {
  if (!part.file) return std::nullopt;
  std::FILE* file = std::exchange(part.file, nullptr);
  errno = 0;
  if (std::fclose(file) != 0) return errno_text();
  return std::nullopt;
}

}  // namespace

fs::path part_path(const fs::path& path) {
  fs::path temporary = path;
  temporary += ".part";
  return temporary;
}

PartFile::PartFile(PartFile&& other) noexcept
    : path(std::move(other.path)),
      temporary(std::move(other.temporary)),
      options(other.options),
      file(std::exchange(other.file, nullptr)) {}

PartFile& PartFile::operator=(PartFile&& other) noexcept {
  if (this != &other) {
    close_file(*this);
    path = std::move(other.path);
    temporary = std::move(other.temporary);
    options = other.options;
    file = std::exchange(other.file, nullptr);
  }
  return *this;
}

PartFile::~PartFile() { close_file(*this); }

Result<PartFile> open_part(const fs::path& path, WriteOptions options) {
  if (auto made = create_parent(path); !made) return fail(made.error());
  PartFile part;
  part.path = path;
  part.temporary = part_path(path);
  part.options = options;
  std::string error;
  part.file = platform::open_for_write(part.temporary, options.owner_only, &error);
  if (!part.file) return fail(format("{}: {}", part.temporary, error));
  std::setvbuf(part.file, nullptr, _IOFBF, kWriteBuffer);
  return part;
}

Status append(PartFile& part, std::string_view bytes) {
  if (!part.file) return fail(format("{}: {}", part.temporary, "file is not open"));
  if (bytes.empty()) return {};
  errno = 0;
  // fwrite repeats partial writes itself until every byte is taken or the
  // system reports an error.
  if (std::fwrite(bytes.data(), 1, bytes.size(), part.file) != bytes.size()) {
    const std::string description = errno_text();
    close_file(part);
    return fail(format("{}: {}", part.temporary, description));
  }
  return {};
}

Status commit(PartFile& part) {
  if (!part.file) return fail(format("{}: {}", part.temporary, "file is not open"));
  if (part.options.durable) {
    std::string error;
    if (!platform::flush_to_disk(part.file, &error)) {
      close_file(part);
      return fail(format("{}: {}", part.temporary, error));
    }
  }
  // Bytes still in the buffer are written by the close: its failure is a
  // failed write, and the destination must not be replaced by a short file.
  if (auto failed = close_file(part)) return fail(format("{}: {}", part.temporary, *failed));
  std::error_code ec;
  fs::rename(part.temporary, part.path, ec);
  if (ec) return fail(format("{}: {}", part.path, platform::describe_error(ec)));
  return {};
}

void discard(PartFile& part) {
  close_file(part);
  std::error_code ec;
  fs::remove(part.temporary, ec);
}

Status write_atomic(const fs::path& path, std::string_view bytes, WriteOptions options) {
  auto part = open_part(path, options);
  if (!part) return fail(part.error());
  if (auto written = append(*part, bytes); !written) return written;
  return commit(*part);
}

}  // namespace corvind
