#include "core/inside_path.h"

#include <string>

namespace corvind {

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool has_control_character(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080 to U+009F in UTF-8.
    if (b == 0xC2 && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows maps these names to devices whatever follows the first dot, and
// ignores spaces before that dot. The port number of COM and LPT may be 0 to 9
// or a superscript 1, 2 or 3 (U+00B9, U+00B2, U+00B3 in UTF-8).
bool is_device_name(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string name;
  for (const char c : base) name += upper(c);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (name == device) return true;
  if (!name.starts_with("COM") && !name.starts_with("LPT")) return false;
  const std::string_view port = std::string_view(name).substr(3);
  if (port.size() == 1) return port[0] >= '0' && port[0] <= '9';
  return port == "\xC2\xB9" || port == "\xC2\xB2" || port == "\xC2\xB3";
}

}  // namespace

std::optional<std::vector<std::string_view>> inside_components(std::string_view path) {
  if (has_control_character(path)) return std::nullopt;
  if (!path.empty() && is_separator(path.front())) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    // The last component names the file: "mods/" or "mods/." is the folder.
    if (end == path.size() && (part.empty() || part == ".")) return std::nullopt;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
    if (part.back() == '.' || part.back() == ' ') return std::nullopt;
    if (is_device_name(part)) return std::nullopt;
    parts.push_back(part);
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

}  // namespace corvind
