#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

using win32::narrow;
using win32::widen;

std::optional<std::string> env_var(const std::string& name) {
  const std::wstring wname = widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // 0 is also the length of a variable set to the empty text ("CORVIND_SHOT="
    // counts as set): only the error code tells an unset variable apart.
    if (n == 0)
      return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                      : std::optional<std::string>("");
    // Too small: n is the size needed, terminating zero included. The variable
    // may grow again between the calls, hence the loop.
    if (n >= value.size()) {
      value.resize(n);
      continue;
    }
    value.resize(n);
    return narrow(value);
  }
}

void set_env_var(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wname = widen(name);
  if (value) {
    SetEnvironmentVariableW(wname.c_str(), widen(*value).c_str());
  } else {
    SetEnvironmentVariableW(wname.c_str(), nullptr);
  }
}

}  // namespace corvind::platform
