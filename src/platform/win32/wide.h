// UTF-8 <-> UTF-16 for the Win32 calls, which take and give wide text, and the
// system's error texts in UTF-8.
#pragma once

#include <string>

namespace corvind::platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

// The system's description of an error code as UTF-8, without the line break
// (and the closing full stop) that FormatMessage appends, so callers can embed it.
std::string system_message(unsigned long code);

}  // namespace corvind::platform::win32
