/*
 * member returns a function-static null by reference, so chains such as member(member(x, a), b)
 * stay valid on any input.
 */
#include "game/json_access.h"

namespace corvind::game {

const net::Json& member(const net::Json& value, std::string_view key) {
  static const net::Json null_value;
  if (!value.is_object()) return null_value;
  const auto it = value.find(key);
  return it == value.end() ? null_value : *it;
}

std::string text_or(const net::Json& value, std::string_view fallback) {
  return value.is_string() ? value.get<std::string>() : std::string(fallback);
}

}  // namespace corvind::game
