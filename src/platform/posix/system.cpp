/*
 * On POSIX, system and error texts only lose their trailing line breaks, and neither Windows check
 * is ever true.
 */
#include "platform/platform.h"

namespace corvind::platform {

namespace {
// Drops every trailing \n or \r, so "a\r\n" becomes "a"; trailing blanks stay.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
}  // namespace

std::string describe_error(const std::error_code& error) {
  return trimmed(error.message());
}

std::string system_text(std::string_view bytes) {
  return trimmed(std::string(bytes));
}

bool is_windows() {
  return false;
}

bool under_wine() {
  return false;
}

}  // namespace corvind::platform
