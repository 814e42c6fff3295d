#include "game/paths.h"

#include "core/text.h"

namespace corvind::game {

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool has_drive_prefix(std::string_view part) {
  return part.size() >= 2 && is_ascii_letter(part[0]) && part[1] == ':';
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Result<std::filesystem::path> join_inside(const std::filesystem::path& folder,
                                          std::string_view relative) {
  const auto refuse = [&] { return fail(format("Ruta no válida: {}", relative)); };
  if (relative.empty() || is_separator(relative.front())) return refuse();

  std::filesystem::path joined = folder;
  bool named_something = false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = start;
    while (end < relative.size() && !is_separator(relative[end])) ++end;
    const std::string_view part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // A drive prefix ("C:", "C:x") makes Windows' join replace the folder.
    if (part == ".." || has_drive_prefix(part)) return refuse();
    std::filesystem::path component;
    try {
      component = std::filesystem::path(std::u8string(part.begin(), part.end()));
    } catch (...) {  // not representable as a file name here
      return refuse();
    }
    if (component.has_root_path()) return refuse();
    joined /= component;
    named_something = true;
  }
  if (!named_something) return refuse();
  return joined;
}

bool is_asset_hash(std::string_view hash) {
  if (hash.size() != 40) return false;
  for (char c : hash)
    if (!is_hex_digit(c)) return false;
  return true;
}

}  // namespace corvind::game
