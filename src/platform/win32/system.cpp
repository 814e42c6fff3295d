#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

namespace {

std::string without_line_break(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Bytes in the given code page as UTF-8; none when they are not valid in it.
std::optional<std::string> to_utf8(std::string_view bytes, UINT code_page, DWORD flags) {
  if (bytes.empty()) return std::string();
  const int n = MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      n);
  return win32::narrow(wide);
}

}  // namespace

std::string describe_error(const std::error_code& error) {
  // The C runtime's own texts (errno values) are ASCII; only the system's
  // texts need the detour through UTF-16.
  if (error.category() == std::system_category())
    return win32::system_message(static_cast<unsigned long>(error.value()));
  return without_line_break(error.message());
}

std::string system_text(std::string_view bytes) {
  if (auto utf8 = to_utf8(bytes, CP_UTF8, MB_ERR_INVALID_CHARS))
    return without_line_break(std::string(bytes));
  return without_line_break(to_utf8(bytes, CP_ACP, 0).value_or(std::string()));
}

bool is_windows() {
  return true;
}

bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace corvind::platform
