// The path checks: an accepted path, joined to a root and normalised, stays
// strictly inside it; both checks accept exactly what the shared rules accept.
#include <filesystem>

#include "checks.h"
#include "core/inside_path.h"
#include "core/text.h"
#include "game/paths.h"
#include "pack/resolve.h"

namespace corvind::fuzz {

std::string check_path(std::string_view input) {
  // A fixed two-component root, /fuzz/root, which the walk below compares component by component.
  const std::filesystem::path root = std::filesystem::path("/fuzz") / "root";
  const auto parts = inside_components(input);
  const auto entry = pack::check_entry_path(input);
  const auto joined = game::join_inside(root, input);

  // All three must agree on acceptance, and each refusal must carry its exact text with the input
  // quoted in it.
  if (entry.has_value() != parts.has_value()) return "the pack's check and the rules disagree";
  if (!entry && entry.error() != format("{}: ruta fuera de la carpeta del juego", input))
    return "the pack's refusal lost its text";
  if (joined.has_value() != parts.has_value())
    return "the installation's check and the rules disagree";
  if (!joined) {
    if (joined.error() != format("Ruta no válida: {}", input))
      return "the installation's refusal lost its text";
    return "";
  }

  for (const char c : input)
    if (static_cast<unsigned char>(c) < 0x20) return "accepted a control character";
  // Lexical normalisation folds any '.' or '..' left in the join, so leaving the root through '..'
  // shows as a mismatch with the root's components.
  const std::filesystem::path normal = joined->lexically_normal();
  auto r = root.begin();
  auto n = normal.begin();
  for (; r != root.end(); ++r, ++n)
    if (n == normal.end() || *n != *r) return "left the root: " + normal.string();
  // An empty component after the root comes from a trailing separator, as in /fuzz/root/, which
  // counts as naming the root.
  if (n == normal.end() || n->empty()) return "named the root itself: " + normal.string();
  std::size_t below = 0;
  for (; n != normal.end(); ++n) ++below;
  // For example, an input a/b checked as two components must join as /fuzz/root/a/b, two
  // components below the root.
  if (below != parts->size()) return "joined another number of components than it checked";
  return "";
}

}  // namespace corvind::fuzz
