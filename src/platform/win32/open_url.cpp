#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

using win32::widen;

bool open_url(const std::string& url) {
  if (!is_web_url(url)) return false;
  // is_web_url admits no blank or quote, so the address needs no quoting.
  std::wstring command = L"rundll32 url.dll,FileProtocolHandler " + widen(url);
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
