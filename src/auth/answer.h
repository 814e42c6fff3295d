// Reading the few fields the sign-in needs from a service's JSON answer. A
// field of the wrong type counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"

namespace corvind::auth {

// The member `key` of an object, or nullptr (also when `value` is no object).
const net::Json* member(const net::Json& value, std::string_view key);

// The string member `key`, or nullptr.
const std::string* string_member(const net::Json& value, std::string_view key);

// A number written as an integer of zero or more; none for a negative,
// fractional or non-number value.
std::optional<std::uint64_t> non_negative_integer(const net::Json* value);

}  // namespace corvind::auth
