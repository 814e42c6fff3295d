#include <windows.h>

#include "platform/platform.h"

namespace corvind::platform {

namespace {
std::wstring widen_url(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}
}  // namespace

bool open_url(const std::string& url) {
  if (!is_web_url(url)) return false;
  // is_web_url admits no blank or quote, so the address needs no quoting.
  std::wstring command = L"rundll32 url.dll,FileProtocolHandler " + widen_url(url);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace corvind::platform
