/*
 * Turns a Microsoft OAuth token answer into a game account through four blocking requests in fixed
 * order: Xbox user token, XSTS token, Minecraft services login, then profile. Each step is fed by
 * the previous one's result. Renewal posts a saved account's refresh token and reruns the same
 * chain on the answer. A failure at any step returns at once with a player text, so no later
 * service is contacted.
 */
#include "auth/chain.h"

#include <chrono>
#include <limits>
#include <variant>

#include "auth/answer.h"
#include "core/endpoints.h"
#include "core/text.h"

namespace corvind::auth {

namespace {

// Both are matched as plain substrings of the whole refusal text, so the number counts wherever it
// appears in the error body.
constexpr std::string_view kXboxProfileNumber = "2148916233";
constexpr std::string_view kChildAccountNumber = "2148916238";

// Clamps at the largest value instead of wrapping, so a huge lifetime or clock still gives an
// expiry in the future. For example, max minus 10 plus 20 gives max.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

struct XboxUser {
  std::string token;
  std::string user_hash;
};

Result<XboxUser> xbox_user(const std::string& microsoft_token) {
  auto answer = net::post_json(endpoints().xbox_user_auth + "/user/authenticate",
                               xbox_user_body(microsoft_token));
  if (!answer) return fail(answer.error());
  const std::string* token = string_member(*answer, "Token");
  const net::Json* claims = member(*answer, "DisplayClaims");
  const net::Json* xui = claims ? member(*claims, "xui") : nullptr;
  // The hash is taken from the first xui entry only. A missing or empty array, or a uhs that is
  // not a string, leaves hash null.
  const std::string* hash =
      xui && xui->is_array() && !xui->empty() ? string_member(xui->front(), "uhs") : nullptr;
  if (!token || !hash) return fail("Xbox Live falló");
  return XboxUser{*token, *hash};
}

Result<std::string> xsts_token(const std::string& xbox_token) {
  auto answer = net::post_json(endpoints().xsts + "/xsts/authorize", xsts_body(xbox_token));
  if (!answer) {
    // The XErr number is all that tells an account without an Xbox profile or a
    // child account from other refusals; it comes inside the error body.
    const std::string& text = answer.error();
    if (text.find(kXboxProfileNumber) != std::string::npos)
      return fail("Esta cuenta no tiene perfil de Xbox. Entra una vez a " +
                  endpoints().game_website + ".");
    if (text.find(kChildAccountNumber) != std::string::npos)
      return fail("Cuenta de menor: un adulto debe agregarla a una familia de Microsoft.");
    // Any other refusal passes the error text on whole behind an XSTS prefix.
    return fail(format("XSTS: {}", text));
  }
  const std::string* token = string_member(*answer, "Token");
  if (!token) return fail("XSTS falló");
  return *token;
}

struct MinecraftLogin {
  std::string access_token;
  std::uint64_t lifetime = kDefaultLifetime;
};

Result<MinecraftLogin> minecraft_login(const XboxUser& user, const std::string& xsts) {
  auto answer = net::post_json(endpoints().minecraft_services + "/authentication/login_with_xbox",
                               minecraft_login_body(user.user_hash, xsts));
  if (!answer) return fail(login_error_text(answer.error()));
  const std::string* token = string_member(*answer, "access_token");
  if (!token) return fail("Minecraft no devolvió token");
  // A missing, negative, fractional or non-number expires_in falls back to the default lifetime
  // rather than failing the sign-in.
  return MinecraftLogin{
      *token, non_negative_integer(member(*answer, "expires_in")).value_or(kDefaultLifetime)};
}

struct Profile {
  std::string name;
  std::string id;
};

// Sent once through the shared client with the caller's own status handling,
// so a 404 (no game bought) can be told from other failures.
Result<Profile> minecraft_profile(const std::string& minecraft_token) {
  net::Request request;
  request.url = endpoints().minecraft_services + "/minecraft/profile";
  request.headers.push_back({"Authorization", "Bearer " + minecraft_token});
  auto answer = net::send_once(net::shared_client(), request, net::kTextLimit);
  if (!answer) return fail(answer.error());
  if (answer->status == 404) return fail("Esta cuenta no tiene Minecraft Java comprado.");
  // Every status of 400 or above other than 404 becomes a text that names the address and the
  // status.
  if (answer->status >= 400) return fail(format("{}: status code {}", request.url, answer->status));
  auto json = net::parse_json(answer->body);
  if (!json) return fail(format("Failed to read JSON: {}", json.error()));
  Profile profile;
  // A missing or non-string name or id is left empty rather than failing, so sign-in goes on with
  // whatever the profile holds.
  if (const std::string* name = string_member(*json, "name")) profile.name = *name;
  if (const std::string* id = string_member(*json, "id")) profile.id = *id;
  return profile;
}

}  // namespace

net::Json xbox_user_body(const std::string& microsoft_token) {
  return {{"Properties",
           {{"AuthMethod", "RPS"},
            {"SiteName", endpoints().site_name},
            {"RpsTicket", "d=" + microsoft_token}}},
          {"RelyingParty", endpoints().xbox_relying_party},
          {"TokenType", "JWT"}};
}

net::Json xsts_body(const std::string& xbox_token) {
  return {{"Properties", {{"SandboxId", "RETAIL"}, {"UserTokens", net::Json::array({xbox_token})}}},
          {"RelyingParty", endpoints().minecraft_relying_party},
          {"TokenType", "JWT"}};
}

net::Json minecraft_login_body(const std::string& user_hash, const std::string& xsts_token) {
  // The identity token joins the user hash and the XSTS token with a semicolon after the "XBL3.0
  // x=" prefix.
  return {{"identityToken", "XBL3.0 x=" + user_hash + ";" + xsts_token}};
}

Result<Account> microsoft_to_minecraft_login(const net::Json& token_answer) {
  const std::string* microsoft_token = string_member(token_answer, "access_token");
  if (!microsoft_token) return fail("Microsoft no devolvió token");
  // The refresh token is optional; without one, the account is saved with an empty refresh token.
  const std::string* refresh = string_member(token_answer, "refresh_token");

  auto user = xbox_user(*microsoft_token);
  if (!user) return fail(user.error());
  auto xsts = xsts_token(user->token);
  if (!xsts) return fail(xsts.error());
  auto login = minecraft_login(*user, *xsts);
  if (!login) return fail(login.error());
  auto profile = minecraft_profile(login->access_token);
  if (!profile) return fail(profile.error());

  account::Microsoft account;
  account.name = std::move(profile->name);
  account.uuid = std::move(profile->id);
  account.access_token = std::move(login->access_token);
  account.refresh_token = refresh ? *refresh : std::string();
  // The expiry is read from the clock after the whole chain has finished. So a renewal given an
  // explicit now still dates its new token from the real clock.
  account.expires_at = saturating_add(unix_now(), login->lifetime);
  return Account(std::move(account));
}

std::string login_error_text(const std::string& error) {
  if (error.find("Invalid app registration") != std::string::npos)
    return "Mojang aún no aprobó la app del launcher. Usa una cuenta no-premium mientras tanto.";
  return format("Minecraft: {}", error);
}

std::uint64_t unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

Result<Account> refresh_account(const Account& account) {
  return refresh_account(account, unix_now());
}

Result<Account> refresh_account(const Account& account, std::uint64_t now) {
  const auto* microsoft = std::get_if<account::Microsoft>(&account);
  if (!microsoft) return account;
  // Renewal happens when expires_at is at most now plus the margin. With now at 1000, an account
  // expiring at 1600 is renewed, but one expiring at 1601 is not.
  if (microsoft->expires_at > saturating_add(now, kRenewalMargin)) return account;

  const Endpoints& e = endpoints();
  // The answer to this form post has the same shape as a first sign-in's token answer, so it feeds
  // straight into the chain.
  auto answer = net::post_form(e.identity_platform + std::string(kTokenPath),
                               {{"grant_type", "refresh_token"},
                                {"client_id", e.application_id},
                                {"refresh_token", microsoft->refresh_token},
                                {"scope", std::string(kScope)}});
  if (!answer) return fail(answer.error());
  // Whatever the "error" holds (null included), the refresh token is no good.
  if (member(*answer, "error"))
    return fail("Tu sesión de Microsoft expiró, vuelve a iniciar sesión.");
  // A success without refresh_token leaves the renewed account with an empty one.
  return microsoft_to_minecraft_login(*answer);
}

}  // namespace corvind::auth
