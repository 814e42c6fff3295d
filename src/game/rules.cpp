#include "game/rules.h"

#include "game/json_access.h"

namespace corvind::game {

namespace {

// Rules that ask for launcher features (demo user, custom resolution, quick
// play) describe options this launcher never turns on, so they never apply.
bool names_features(const net::Json& rule) {
  return rule.is_object() && rule.contains("features");
}

bool os_matches(const net::Json& rule) {
  const net::Json& os = member(rule, "os");
  if (!os.is_object()) return true;
  const net::Json& name = member(os, "name");
  if (name.is_string() && name.get_ref<const std::string&>() != "windows") return false;
  const net::Json& arch = member(os, "arch");
  return !(arch.is_string() && arch.get_ref<const std::string&>() == "x86");
}

}  // namespace

bool rules_allow(const net::Json& rules) {
  if (!rules.is_array()) return true;
  bool allowed = false;
  for (const net::Json& rule : rules) {
    if (names_features(rule) || !os_matches(rule)) continue;
    // The last rule that applies decides; anything but an explicit "allow" denies.
    allowed = text_or(member(rule, "action"), "") == "allow";
  }
  return allowed;
}

}  // namespace corvind::game
