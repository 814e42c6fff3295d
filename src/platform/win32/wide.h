// UTF-8 <-> UTF-16 for the Win32 calls, which take and give wide text.
#pragma once

#include <string>

namespace corvind::platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

}  // namespace corvind::platform::win32
