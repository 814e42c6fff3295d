// Lookups into downloaded JSON documents that never throw: a missing key or a
// value of another type reads as JSON null, or as the fallback given.
#pragma once

#include <string>
#include <string_view>

#include "net/http.h"

namespace corvind::game {

// The member `key` of `value` when `value` is an object holding it, else null.
const net::Json& member(const net::Json& value, std::string_view key);

// The text of a JSON string, else `fallback`.
std::string text_or(const net::Json& value, std::string_view fallback);

}  // namespace corvind::game
