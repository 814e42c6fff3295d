/*
 * join_inside rebuilds a path from the components that inside_components accepts, converting each
 * from UTF-8 and refusing any that would still carry a root; is_asset_hash checks for a fixed
 * length and hex digits.
 */
#include "game/paths.h"

#include "core/inside_path.h"
#include "core/text.h"

namespace corvind::game {

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Result<std::filesystem::path> join_inside(const std::filesystem::path& folder,
                                          std::string_view relative) {
  const auto refuse = [&] { return fail(format("Ruta no válida: {}", relative)); };
  const auto parts = inside_components(relative);
  if (!parts) return refuse();
  std::filesystem::path joined = folder;
  for (const std::string_view part : *parts) {
    std::filesystem::path component;
    try {
      // Built from a u8string so the UTF-8 bytes become the matching native name, as with
      // "Montaña" on Windows.
      component = std::filesystem::path(std::u8string(part.begin(), part.end()));
    } catch (...) {  // not representable as a file name here
      return refuse();
    }
    // A component with a root would replace `joined` on /= instead of extending it, so it is
    // refused.
    if (component.has_root_path()) return refuse();
    joined /= component;
  }
  return joined;
}

bool is_asset_hash(std::string_view hash) {
  if (hash.size() != 40) return false;
  for (char c : hash)
    if (!is_hex_digit(c)) return false;
  return true;
}

}  // namespace corvind::game
