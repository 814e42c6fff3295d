#include "stand_in/native.h"

#include <windows.h>

namespace corvind::stand_in {

namespace {

std::string narrow(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminating zero, so 1 means an empty string and 0 means the conversion
  // failed; both give an empty result.
  if (n <= 1) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
  s.pop_back();  // the terminating zero
  return s;
}

}  // namespace

std::optional<std::filesystem::path> file_of_handle(std::int64_t handle) {
  const HANDLE h = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
  std::wstring path(1024, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // A return of at least the buffer size means the path did not fit: the call then reports the
  // size it would need, not what it wrote.
  if (n == 0 || n >= path.size()) return std::nullopt;
  path.resize(n);
  if (path.starts_with(L"\\\\?\\")) path.erase(0, 4);  // the long-path form the call gives
  return std::filesystem::path(path);
}

bool has_console_window() {
  return GetConsoleWindow() != nullptr;
}

std::string command_line() {
  return narrow(GetCommandLineW());
}

}  // namespace corvind::stand_in
