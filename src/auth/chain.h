// From a Microsoft OAuth token answer to a game account: Xbox Live user token,
// XSTS token for the Minecraft services, Minecraft access token, then the
// profile for the player's name and id. Also the renewal of a saved account.
//
// Every operation blocks, runs on the calling job's thread, touches no shared
// state and reads its addresses from corvind::endpoints(). Error texts are the
// player's (Spanish) and never carry a token.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/result.h"
#include "net/http.h"

namespace corvind::auth {

inline constexpr std::string_view kScope = "XboxLive.signin offline_access";
inline constexpr std::string_view kTokenPath = "/consumers/oauth2/v2.0/token";
// An account is renewed when its token runs out within this many seconds.
inline constexpr std::uint64_t kRenewalMargin = 600;
inline constexpr std::uint64_t kDefaultLifetime = 86400;

// Request bodies of the chain, compact with keys in byte order at every level.
net::Json xbox_user_body(const std::string& microsoft_token);
net::Json xsts_body(const std::string& xbox_token);
net::Json minecraft_login_body(const std::string& user_hash, const std::string& xsts_token);

Result<Account> microsoft_to_minecraft_login(const net::Json& token_answer);

// The player's text for a failed Minecraft services login.
std::string login_error_text(const std::string& error);

// Whole seconds since 1970-01-01 UTC; 0 for a clock set before that.
std::uint64_t unix_now();

// Offline accounts and tokens valid past the margin come back unchanged with
// nothing sent; others are renewed with their refresh token.
Result<Account> refresh_account(const Account& account);
// The same with the clock read by the caller (`now` as unix_now gives it).
Result<Account> refresh_account(const Account& account, std::uint64_t now);

}  // namespace corvind::auth
