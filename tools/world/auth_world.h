// The sign-in services of the stand-in world: the Microsoft identity platform
// (device code and token endpoints), Xbox Live user authentication, XSTS, the
// Minecraft services login and profile, and Mojang's profile, session and
// texture hosts with real PNG skins.
//
// The services check what they are sent the way the real ones do (a wrong
// token is refused), so a chain that passes the wrong value on fails against
// them. Faults and odd answers are injected with World::script on the paths of
// `auth_paths`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/world.h"

namespace corvind::world {

enum class SkinModel { Classic, Slim, Legacy };

// A player known to the Mojang profile and session hosts.
struct AuthPlayer {
  std::string name;
  std::string id;                 // 32 hex digits, no hyphens
  std::optional<SkinModel> skin;  // none: the profile has no "SKIN" texture
};

struct AuthSetup {
  // Device code answer. `interval` is raw JSON; none leaves the key out.
  std::string user_code = "CRVD-7KQ2";
  std::string device_code = "DAQABAAEAAAD--DLA3VO7QrddgJg7WevrAgAQ";
  std::string verification_uri = "https://www.microsoft.com/link";
  std::optional<std::string> interval = "0";
  // Tokens handed out along the chain.
  std::string microsoft_access = "EwAIA+pvBAAUKods63Ys1fGlwiccIFJ+9u";
  std::string microsoft_refresh = "M.C105_BAY.0.U.-Cs8nSdPpl2!Uv1p";
  std::string renewed_access = "EwAIA+renewed+Ys1fGlwiccIFJ";
  std::string renewed_refresh = "M.C105_BAY.0.U.-renewed";
  std::string xbox_token = "eyJlbmMiOiJBMTI4Q0JDK0hTMjU2IiwiYWxnIjoiUlNBLU9BRVAi.xbl";
  std::string user_hash = "2535405290711796";
  std::string xsts_token = "eyJlbmMiOiJBMTI4Q0JDK0hTMjU2IiwiYWxnIjoiUlNBLU9BRVAi.xsts";
  std::string minecraft_token = "eyJraWQiOiJhYzg0YSIsImFsZyI6IkhTMjU2In0.mc";
  std::string expires_in = "86400";  // raw JSON of the login answer's "expires_in"
  // Whose profile the Minecraft services give; none answers 404 (no game).
  std::optional<AuthPlayer> owner =
      AuthPlayer{"Corvinder", "069a79f444e94726a5befca90e38aaf5", SkinModel::Slim};
  // Further players the Mojang hosts know (the owner is known too).
  std::vector<AuthPlayer> players = {
      {"Steve_64", "8667ba71b85a4004af54457a9734eed7", SkinModel::Classic},
      {"OldTimer", "853c80ef3c3749fdaa49938b674adae6", SkinModel::Legacy},
      {"NoSkin", "61699b2ed3274a019f1e0ea8c3f06bc6", std::nullopt},
  };
};

// Exact paths of the services on `world` (from its endpoints).
struct AuthPaths {
  std::string device_code;
  std::string token;
  std::string xbox_user;
  std::string xsts;
  std::string minecraft_login;
  std::string minecraft_profile;
  std::string profile_by_name;  // prefix: the name follows
  std::string session_profile;  // prefix: the id follows
  std::string default_skin;
};
AuthPaths auth_paths(const World& world);

void serve_auth(World& world, const AuthSetup& setup = {});

// The address of a player's skin as the session service writes it: plain http.
std::string skin_url(const World& world, SkinModel model);
std::string skin_path(SkinModel model);

// The skin pictures: RGBA PNGs of 64x64 (classic and slim layouts) and the
// legacy 64x32. The face's front (8..15, 8..15) has the colour `face_colour`.
const std::string& skin_png(SkinModel model);
std::uint32_t face_colour(SkinModel model);  // 0xRRGGBBAA
const std::string& default_skin_png();       // classic layout, its own colours
std::uint32_t default_face_colour();

// Answers to script.
Reply oauth_error(const std::string& code);  // 400, as the identity platform sends it
Reply xsts_refusal(std::uint64_t xerr);      // 401 with the XErr number
Reply app_registration_refusal();            // 403 of the Minecraft services login
// A session profile whose textures property holds `textures_json` (Base64).
Reply session_profile_reply(const std::string& id, const std::string& name,
                            const std::string& textures_json);

std::string base64_encode(std::string_view bytes);
// Decoded pairs of an application/x-www-form-urlencoded body, in order.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view body);

}  // namespace corvind::world
