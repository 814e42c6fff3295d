#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

using win32::narrow;
using win32::widen;

std::optional<std::string> env_var(const std::string& name) {
  const std::wstring wname = widen(name);
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(got);
  return narrow(value);
}

}  // namespace corvind::platform

namespace corvind::platform {

void set_env_var(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wname = win32::widen(name);
  if (value) {
    SetEnvironmentVariableW(wname.c_str(), win32::widen(*value).c_str());
  } else {
    SetEnvironmentVariableW(wname.c_str(), nullptr);
  }
}

}  // namespace corvind::platform
