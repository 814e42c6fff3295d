#include <io.h>
#include <windows.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "platform/side.h"
#include "platform/win32/support.h"

namespace corvind::platform {

namespace {
void describe_errno(std::string* error) {
  if (error) *error = std::generic_category().message(errno);
}
}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::string* error) {
  // Backup semantics let a folder open too, so that it is named as one below.
  // Every sharing mode: a reader must not keep a writer's rename from
  // replacing the file.
  win32::Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const auto refuse = [&](const std::string& text) -> std::optional<std::string> {
    if (error) *error = text;
    return std::nullopt;
  };
  if (file.h == INVALID_HANDLE_VALUE) return refuse(win32::system_message(GetLastError()));
  // A pipe or a character device (a console, NUL, a port) is not a disk file;
  // of those that are, a folder is told apart by its attributes.
  if (GetFileType(file.h) != FILE_TYPE_DISK) return refuse(side::kNotARegularFile);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.h, &info))
    return refuse(win32::system_message(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return refuse(std::generic_category().message(EISDIR));
  std::string bytes;
  try {
    bytes.reserve((static_cast<std::size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    char buffer[64 * 1024];
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(file.h, buffer, sizeof buffer, &n, nullptr))
        return refuse(win32::system_message(GetLastError()));
      if (n == 0) break;
      bytes.append(buffer, n);
    }
  } catch (const std::exception&) {  // no memory for the bytes
    return refuse(std::generic_category().message(ENOMEM));
  }
  return bytes;
}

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
