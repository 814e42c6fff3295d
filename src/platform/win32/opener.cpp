// The shell's opener, url.dll's FileProtocolHandler, for links and folders alike.
#include <windows.h>

#include "platform/platform.h"
#include "platform/side.h"
#include "platform/win32/support.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

namespace side {

bool start_opener(const std::wstring& target) {
  // The system's own rundll32, named by its full path: looked up by name, the
  // program would be searched for in the current folder too, where whatever
  // the player downloaded beside the launcher could answer to the name.
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const std::wstring program = std::wstring(system, n) + L"\\rundll32.exe";
  // Quoted as one argument would be: a folder may hold blanks. A link that
  // passed is_web_url has none, so it goes as it is.
  std::wstring command;
  win32::append_quoted(command, program);
  command += L" url.dll,FileProtocolHandler";
  win32::append_quoted(command, target);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process))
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
