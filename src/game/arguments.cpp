/*
 * Turns the argument arrays of a version document into launch texts. expand_arguments walks the
 * entries and keeps three kinds: plain strings, a string "value" and the strings of an array
 * "value", the last two only from objects whose "rules" pass rules_allow. It sends each kept text
 * through substitute_placeholders. That function copies the text and runs replace_all once per
 * placeholder in a fixed table order. A value inserted by one step can then be replaced by a later
 * step, but never by an earlier step or by its own.
 */
#include "game/arguments.h"

#include <string_view>
#include <utility>

#include "core/text.h"
#include "game/json_access.h"
#include "game/rules.h"

namespace corvind::game {

namespace {

// Every occurrence, scanning on after each inserted text, so a replacement is
// never searched again by its own step (later steps do see it).
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  while (at != std::string::npos) {
    text.replace(at, from.size(), to);
    // Searching again from at + to.size() skips the inserted value. For example, replacing "${x}"
    // by "${x}!" in "${x}" looks for more from offset 5, which is the end of the text, so the loop
    // stops with "${x}!".
    at = text.find(from, at + to.size());
  }
}

// The "assetIndex"."id" only when it is a string; an absent or non-string id, or a document of
// another shape, gives an empty name.
std::string asset_index_name(const net::Json& version_doc) {
  return text_or(member(member(version_doc, "assetIndex"), "id"), "");
}

}  // namespace

std::string substitute_placeholders(const LaunchVars& vars, const std::string& text) {
  // The order matters: a value inserted early is searched by the later steps.
  const std::pair<std::string_view, std::string> steps[] = {
      {"${natives_directory}", path_text(vars.natives_dir)},
      {"${launcher_name}", "CorvindLauncher"},
      {"${launcher_version}", "0.0.4"},
      {"${classpath_separator}", vars.classpath_separator},
      {"${classpath}", vars.classpath},
      {"${library_directory}", path_text(vars.install_root / "libraries")},
      {"${version_name}", vars.version_name},
      {"${auth_player_name}", vars.player_name},
      {"${game_directory}", path_text(vars.game_dir)},
      {"${assets_root}", path_text(vars.install_root / "assets")},
      {"${assets_index_name}", asset_index_name(vars.version_doc)},
      {"${auth_uuid}", vars.uuid},
      {"${auth_access_token}", vars.access_token},
      {"${clientid}", ""},
      {"${auth_xuid}", ""},
      {"${user_type}", vars.user_type},
      {"${version_type}", "release"},
  };
  // Placeholders not in the table, such as "${resolution_width}", pass through unchanged.
  std::string result = text;
  for (const auto& [placeholder, value] : steps) replace_all(result, placeholder, value);
  return result;
}

std::vector<std::string> expand_arguments(const LaunchVars& vars, const net::Json& arguments) {
  std::vector<std::string> out;
  // A missing key arrives as JSON null and gives no arguments, as does any other non-array.
  if (!arguments.is_array()) return out;
  for (const net::Json& entry : arguments) {
    if (entry.is_string()) {
      out.push_back(substitute_placeholders(vars, entry.get<std::string>()));
      continue;
    }
    // Numbers, bools, null and nested arrays at the top level are dropped here. An object with no
    // "rules" passes, since its null rules are handed to rules_allow.
    if (!entry.is_object() || !rules_allow(member(entry, "rules"))) continue;
    const net::Json& value = member(entry, "value");
    if (value.is_string()) {
      out.push_back(substitute_placeholders(vars, value.get<std::string>()));
    } else if (value.is_array()) {
      // Items that are not strings are skipped, so ["-Da", 7] yields only "-Da".
      for (const net::Json& item : value)
        if (item.is_string()) out.push_back(substitute_placeholders(vars, item.get<std::string>()));
    }
  }
  return out;
}

}  // namespace corvind::game
