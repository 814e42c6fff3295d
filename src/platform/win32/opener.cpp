// The shell's opener, url.dll's FileProtocolHandler, for links and folders alike.
#include <windows.h>

#include "platform/platform.h"
#include "platform/side.h"
#include "platform/win32/support.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

namespace side {

bool start_opener(const std::wstring& target) {
  // Quoted as one argument would be: a folder may hold blanks. A link that
  // passed is_web_url has none, so it goes as it is.
  std::wstring command = L"rundll32 url.dll,FileProtocolHandler";
  win32::append_quoted(command, target);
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

}  // namespace side

bool open_url(const std::string& url) {
  if (!is_web_url(url)) return false;
  return side::start_opener(win32::widen(url));
}

}  // namespace corvind::platform
