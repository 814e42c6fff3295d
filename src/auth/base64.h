// Standard Base64 (RFC 4648 alphabet with "+" and "/"), as the session service
// writes the textures property.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvind::auth {

// Strict: "=" padding to a multiple of four characters, no white space, and the
// unused bits of the last character zero. None for anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace corvind::auth
