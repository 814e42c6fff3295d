/*
 * Null-or-none lookups into a parsed JSON answer: a missing key, a non-object or a value of the
 * wrong type all read as absent instead of throwing, and string_member and non_negative_integer
 * build on member.
 */
#include "auth/answer.h"

namespace corvind::auth {

const net::Json* member(const net::Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(std::string(key));
  return it == value.end() ? nullptr : &*it;
}

const std::string* string_member(const net::Json& value, std::string_view key) {
  const net::Json* m = member(value, key);
  return m && m->is_string() ? m->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::uint64_t> non_negative_integer(const net::Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace corvind::auth
