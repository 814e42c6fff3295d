/*
 * Holds the table mapping each fuzz target's name to its check, and the two error-text checks that
 * several readers share. find_target walks that table for main.cpp and the replay test.
 * check_positioned runs check_user_text first and then reads the position, so a positioned error
 * has to meet both rules.
 */
#include "targets.h"

#include <array>

#include "checks.h"

namespace corvind::fuzz {

namespace {

// The order here is the order of the replay tests, and each name must match a folder under corpus
// and regressions, which FuzzFolders enforces for any folder present.
constexpr std::array kTargets = {
    Target{"json_strict", check_json_strict},
    Target{"parse_json", check_parse_json},
    Target{"settings", check_settings},
    Target{"pack_state", check_pack_state},
    Target{"event", check_event},
    Target{"pack_toml", check_pack_toml},
    Target{"index_toml", check_index_toml},
    Target{"meta_toml", check_meta_toml},
    Target{"gunzip", check_gunzip},
    Target{"base64", check_base64},
    Target{"texture", check_texture},
    Target{"bmp", check_bmp},
    Target{"path_check", check_path},
};

}  // namespace

std::span<const Target> targets() {
  return kTargets;
}

const Target* find_target(std::string_view name) {
  for (const Target& t : kTargets)
    if (name == t.name) return &t;
  return nullptr;
}

std::string check_user_text(const std::string& error, std::string_view input) {
  if (error.empty()) return "an empty error text";
  // Texts may quote a value found ("invalid type: string ..."): a marker
  // counts only when the input did not bring it.
  for (const std::string_view tag :
       {"[json.exception", "json.exception.", "basic_filebuf", "std::bad_"})
    if (error.find(tag) != std::string::npos && input.find(tag) == std::string_view::npos)
      return "a library's text reached the user: " + error;
  return "";
}

std::string check_positioned(const std::string& error, std::string_view input) {
  if (auto bad = check_user_text(error, input); !bad.empty()) return bad;
  const auto at = error.rfind(" at line ");
  const auto column = error.rfind(" column ");
  if (at == std::string::npos || column == std::string::npos || column < at)
    return "no position in: " + error;
  const std::string line_text = error.substr(at + 9, column - at - 9);
  const std::string column_text = error.substr(column + 8);
  if (line_text.empty() || column_text.empty() ||
      line_text.find_first_not_of("0123456789") != std::string::npos ||
      column_text.find_first_not_of("0123456789") != std::string::npos)
    return "a malformed position in: " + error;
  // More than nine digits is refused before std::stoul, which would otherwise throw on a value too
  // large for unsigned long.
  if (line_text.size() > 9 || column_text.size() > 9) return "a position past the input: " + error;
  std::size_t lines = 1;
  for (const char c : input) lines += c == '\n';
  if (std::stoul(line_text) < 1 || std::stoul(line_text) > lines ||
      std::stoul(column_text) > input.size() + 1)
    return "a position past the input: " + error;
  return "";
}

}  // namespace corvind::fuzz
