// The identity of an offline account: a stable player UUID derived from the
// name alone, computed afresh at every game start and never stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvind::auth {

// 32 lower-case hex digits, no hyphens: the name-based (version 3) UUID of
// "OfflinePlayer:" + name, as the game itself derives it for offline players.
std::string offline_uuid(std::string_view name);

// The MD5 block function (RFC 1321) over whole 64-byte blocks; `blocks` must
// hold a multiple of 64 bytes. The four chaining words are updated in place.
void md5_compress(std::array<std::uint32_t, 4>& state, std::string_view blocks);

// The 16-byte MD5 digest of `bytes`.
std::array<std::uint8_t, 16> md5(std::string_view bytes);

}  // namespace corvind::auth
