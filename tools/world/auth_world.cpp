/*
 * Plays the sign-in chain and the profile services a launcher talks to, inside a test World,
 * answering each request from the values of an AuthSetup. The chain runs from device code to
 * identity token, user token, XSTS token, game token and profile, and each handler accepts only
 * the token the step before handed out; otherwise it answers with an error shaped like the real
 * service's. serve_auth registers every handler on paths that auth_paths derives from the World's
 * endpoints. The handlers hold copies of the setup and a pointer to the World, so the World must
 * outlive its routes. Skins are PNGs generated once per model and served at paths named by the
 * SHA-256 of their bytes.
 */
#include "world/auth_world.h"

#include <zlib.h>

#include <cctype>

#include "net/digest.h"
#include "net/http.h"

namespace corvind::world {

namespace {

using Json = nlohmann::json;

// ---- PNG skins -------------------------------------------------------------

void put_u32(std::string& out, std::uint32_t v) {
  // Most significant byte first, as PNG stores all its integers: 13 becomes the bytes 00 00 00 0d.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// A chunk is the length of the data alone, then the 4-byte type, the data, and a CRC over type
// plus data but not the length; that is why the type and data are joined before the CRC is taken.
void put_chunk(std::string& out, const char type[5], const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type, 4);
  typed += data;
  out += typed;
  put_u32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// pixels holds width times height entries, row by row.
struct Picture {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBBAA, rows top to bottom
  // Fills the half-open rectangle [x0, x1) by [y0, y1) without clipping, so callers must keep it
  // inside the picture.
  void fill(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) pixels[static_cast<std::size_t>(y * width + x)] = colour;
  }
};

// Each row is a filter byte of 0 followed by 4 bytes per pixel in R, G, B, A order, because
// put_u32 writes 0xRRGGBBAA from its top byte down; a 64 by 32 picture gives 32 × (1 + 256) = 8224
// raw bytes.
std::string encode_png(const Picture& picture) {
  std::string raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back('\0');  // filter: none
    for (int x = 0; x < picture.width; ++x) put_u32(raw, picture.pixels[y * picture.width + x]);
  }
  // compressBound is the worst case; compress2 writes the size it actually used back into size,
  // which then trims packed.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
  packed.resize(size);

  std::string ihdr;
  put_u32(ihdr, static_cast<std::uint32_t>(picture.width));
  put_u32(ihdr, static_cast<std::uint32_t>(picture.height));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  // The PNG signature, then the chunks in the order the format requires: header, data, end.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  put_chunk(png, "IHDR", ihdr);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return png;
}

// A figure in the game's skin layout: head, body, arms and legs on their
// texture regions, the overlay layer left transparent.
std::string make_skin(int height, bool slim, std::uint32_t face, std::uint32_t hair,
                      std::uint32_t shirt, std::uint32_t trousers) {
  // Every pixel starts as 0, which has alpha 0, so whatever is not filled, the overlay layer
  // included, stays transparent.
  Picture p{64, height, std::vector<std::uint32_t>(static_cast<std::size_t>(64 * height), 0)};
  // The hair fill covers the whole head region first, and the face fill then paints over its
  // front, so the order of these two calls matters.
  p.fill(0, 0, 32, 16, hair);
  p.fill(8, 8, 16, 16, face);  // the front of the head
  p.fill(16, 16, 40, 32, shirt);
  p.fill(0, 16, 16, 32, trousers);
  // The arm region ends 2 pixels earlier for slim skins: 14 columns instead of 16.
  p.fill(40, 16, slim ? 54 : 56, 32, shirt);  // arms of 3 or 4 pixels
  // Only 64-tall skins have separate regions for the left leg and arm; a 32-tall legacy skin stops
  // after the rows above.
  if (height == 64) {
    p.fill(16, 48, 32, 64, trousers);           // left leg
    p.fill(32, 48, slim ? 46 : 48, 64, shirt);  // left arm
  }
  return encode_png(p);
}

// ---- small text helpers -----------------------------------------------------

int hex_value(char c) {
  // Gives -1 for anything but a hex digit, which callers test for before using the value.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes form encoding: "+" becomes a space and "%" with two hex digits becomes that byte, so
// "a+b%21" gives "a b!". A "%" not followed by two hex digits is kept as it is.
std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 out of the negative range that std::tolower
  // does not accept.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns the first value with this key, or an empty string when the key is absent; a missing
// field therefore fails the same equality checks as a wrong one.
std::string field(const std::vector<std::pair<std::string, std::string>>& pairs,
                  const std::string& key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  return {};
}

std::string path_of(const World& world, const std::string& endpoint) {
  const std::string base = world.url();
  // rfind at position 0 tests for a prefix: if the World's url() is "B" and the endpoint is
  // "B/auth", the result is "/auth". An endpoint elsewhere is returned whole.
  return endpoint.rfind(base, 0) == 0 ? endpoint.substr(base.size()) : endpoint;
}

// A malformed body becomes null, so the string_at lookups that follow give empty strings instead
// of throwing out of the handler.
Json parse_or_null(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Gives an empty string when the pointer leads nowhere (including inside null) or to a value that
// is not a string.
std::string string_at(const Json& value, const Json::json_pointer& where) {
  try {
    const Json& v = value.at(where);
    return v.is_string() ? v.get<std::string>() : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

// A fixed instant, so replies are the same on every run.
std::string iso_time() {
  return "2024-05-01T12:00:00.0000000Z";
}

// ---- the services -----------------------------------------------------------

Reply microsoft_token_answer(const std::string& access, const std::string& refresh) {
  Json answer = {{"token_type", "bearer"}, {"scope", "XboxLive.signin XboxLive.offline_access"},
                 {"expires_in", 3600},     {"ext_expires_in", 3600},
                 {"access_token", access}, {"refresh_token", refresh}};
  return json_reply(200, answer.dump());
}

// Both the client id and the scope string must match exactly, the scope including the order of its
// words.
Reply device_code_service(const AuthSetup& setup, const std::string& application_id,
                          const Request& request) {
  const auto pairs = form_pairs(request.body);
  if (field(pairs, "client_id") != application_id) return oauth_error("invalid_client");
  if (field(pairs, "scope") != "XboxLive.signin offline_access")
    return oauth_error("invalid_scope");
  Json answer = {
      {"user_code", setup.user_code},
      {"device_code", setup.device_code},
      {"verification_uri", setup.verification_uri},
      {"expires_in", 900},
      {"message", "To sign in, use a web browser to open the page " + setup.verification_uri +
                      " and enter the code " + setup.user_code + " to authenticate."}};
  // interval holds JSON text, so a test can send a number or any other JSON value; the text must
  // be valid JSON or parse throws.
  if (setup.interval) answer["interval"] = Json::parse(*setup.interval);
  return json_reply(200, answer.dump());
}

// The device-code grant hands out the first token pair. The refresh grant checks the scope and
// accepts only setup.microsoft_refresh, answering with the renewed pair; presenting
// renewed_refresh later gets invalid_grant.
Reply token_service(const AuthSetup& setup, const std::string& application_id,
                    const Request& request) {
  const auto pairs = form_pairs(request.body);
  if (field(pairs, "client_id") != application_id) return oauth_error("invalid_client");
  const std::string grant = field(pairs, "grant_type");
  if (grant == "urn:ietf:params:oauth:grant-type:device_code") {
    if (field(pairs, "device_code") != setup.device_code)
      return oauth_error("bad_verification_code");
    return microsoft_token_answer(setup.microsoft_access, setup.microsoft_refresh);
  }
  if (grant == "refresh_token") {
    if (field(pairs, "scope") != "XboxLive.signin offline_access")
      return oauth_error("invalid_scope");
    if (field(pairs, "refresh_token") != setup.microsoft_refresh)
      return oauth_error("invalid_grant");
    return microsoft_token_answer(setup.renewed_access, setup.renewed_refresh);
  }
  return oauth_error("unsupported_grant_type");
}

Json xbox_answer(const std::string& token, const std::string& user_hash) {
  // The reply shape shared by the user-token and XSTS services; the user hash sits in
  // DisplayClaims.xui[0].uhs, which the game login needs.
  return {{"IssueInstant", iso_time()},
          {"NotAfter", "2024-05-15T12:00:00.0000000Z"},
          {"Token", token},
          {"DisplayClaims", {{"xui", Json::array({{{"uhs", user_hash}}})}}}};
}

Reply xbox_user_service(const AuthSetup& setup, const Endpoints& e, const Request& request) {
  const Json body = parse_or_null(request.body);
  const std::string ticket = string_at(body, "/Properties/RpsTicket"_json_pointer);
  // The ticket is "d=" plus an access token; both the first and the renewed access token are
  // accepted, so sign-in also works after a refresh.
  const bool known =
      ticket == "d=" + setup.microsoft_access || ticket == "d=" + setup.renewed_access;
  if (!known || string_at(body, "/Properties/AuthMethod"_json_pointer) != "RPS" ||
      string_at(body, "/Properties/SiteName"_json_pointer) != e.site_name ||
      string_at(body, "/RelyingParty"_json_pointer) != e.xbox_relying_party ||
      string_at(body, "/TokenType"_json_pointer) != "JWT")
    return text_reply(400, "");
  return json_reply(200, xbox_answer(setup.xbox_token, setup.user_hash).dump());
}

Reply xsts_service(const AuthSetup& setup, const Endpoints& e, const Request& request) {
  const Json body = parse_or_null(request.body);
  // Only the first entry of UserTokens is checked.
  if (string_at(body, "/Properties/UserTokens/0"_json_pointer) != setup.xbox_token ||
      string_at(body, "/Properties/SandboxId"_json_pointer) != "RETAIL" ||
      string_at(body, "/RelyingParty"_json_pointer) != e.minecraft_relying_party)
    return text_reply(401, "");
  return json_reply(200, xbox_answer(setup.xsts_token, setup.user_hash).dump());
}

Reply minecraft_login_service(const AuthSetup& setup, const Request& request) {
  const Json body = parse_or_null(request.body);
  // The identity token joins the user hash and the XSTS token, both handed out by xbox_answer in
  // the steps before.
  if (string_at(body, "/identityToken"_json_pointer) !=
      "XBL3.0 x=" + setup.user_hash + ";" + setup.xsts_token) {
    Json refusal = {{"path", "/authentication/login_with_xbox"},
                    {"errorMessage", "Invalid credentials. Invalid XSTS token"}};
    return json_reply(401, refusal.dump());
  }
  // Built as text so that a test can hand out any "expires_in", odd ones included.
  std::string answer =
      "{\"username\":\"9f0e6cb5-2d7b-4d0a-a2d5-7c1b0fd0a6f3\",\"roles\":[],"
      "\"metadata\":{},\"access_token\":" +
      Json(setup.minecraft_token).dump() + ",\"token_type\":\"Bearer\"";
  // The value is pasted in unquoted, so expires_in must be JSON text, for example "86400" or
  // "\"x\""; an empty value leaves the field out.
  if (!setup.expires_in.empty()) answer += ",\"expires_in\":" + setup.expires_in;
  return json_reply(200, answer + "}");
}

Reply minecraft_profile_service(const AuthSetup& setup, const World& world,
                                const Request& request) {
  // The header must be exactly "Bearer " followed by the game token handed out at login.
  if (request.header("authorization") != "Bearer " + setup.minecraft_token)
    return text_reply(401, "");
  // Without an owner, the account has no game profile and gets the not-found answer.
  if (!setup.owner) {
    Json missing = {
        {"path", "/minecraft/profile"},
        {"errorType", "NOT_FOUND"},
        {"error", "NOT_FOUND"},
        {"errorMessage", "The server has not found anything matching the request URI"},
        {"developerMessage", "The server has not found anything matching the request URI"}};
    return json_reply(404, missing.dump());
  }
  const AuthPlayer& p = *setup.owner;
  Json skins = Json::array();
  // A player without a skin gets an empty list; every model other than Slim, Legacy included, is
  // reported as CLASSIC.
  if (p.skin)
    skins.push_back({{"id", "6a6e65e5-76dd-4c3c-a625-162924514568"},
                     {"state", "ACTIVE"},
                     {"url", skin_url(world, *p.skin)},
                     {"variant", *p.skin == SkinModel::Slim ? "SLIM" : "CLASSIC"}});
  Json profile = {{"id", p.id}, {"name", p.name}, {"skins", skins}, {"capes", Json::array()}};
  return json_reply(200, profile.dump());
}

// The textures object stays empty for a player without a skin, and only Slim skins carry the slim
// model metadata. The fixed timestamp keeps the document, and so its base64 form, the same on
// every run.
std::string textures_document(const World& world, const AuthPlayer& p) {
  Json skin = Json::object();
  if (p.skin) {
    skin["SKIN"] = {{"url", skin_url(world, *p.skin)}};
    if (*p.skin == SkinModel::Slim) skin["SKIN"]["metadata"] = {{"model", "slim"}};
  }
  Json document = {{"timestamp", 1714564800000LL},
                   {"profileId", p.id},
                   {"profileName", p.name},
                   {"textures", skin}};
  return document.dump(2);  // the session service sends it indented
}

}  // namespace

// ---- public -------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view body) {
  // Splits on "&" first, then at the first "=", and decodes afterwards, so an encoded "&" or "="
  // inside a value survives. "a=1&b" gives (a, 1) and (b, empty); an empty body gives no pairs,
  // and a trailing "&" adds none.
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view part = body.substr(0, amp);
    const std::size_t eq = part.find('=');
    pairs.emplace_back(form_decode(part.substr(0, eq)), eq == std::string_view::npos
                                                            ? std::string()
                                                            : form_decode(part.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return pairs;
}

// Three bytes become four characters, and a short last group is padded with "=": "M" is the group
// 0x4d0000, whose 6-bit fields 19 and 16 give "TQ==".
std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[group >> 18]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[group & 63] : '=');
  }
  return out;
}

// The statics are built on the first call and live for the rest of the program, so the returned
// references stay valid. The face colour passed for each model must match face_colour.
const std::string& skin_png(SkinModel model) {
  static const std::string classic =
      make_skin(64, false, 0xc69c6dff, 0x3b2a1aff, 0x00a8a8ff, 0x3a3a8cff);
  static const std::string slim =
      make_skin(64, true, 0xf0c8a0ff, 0xd8a040ff, 0x4c8c3cff, 0x6b4226ff);
  static const std::string legacy =
      make_skin(32, false, 0xb4845cff, 0x24180eff, 0x8c1c1cff, 0x202020ff);
  switch (model) {
    case SkinModel::Slim:
      return slim;
    case SkinModel::Legacy:
      return legacy;
    case SkinModel::Classic:
      break;
  }
  return classic;
}

// Must return the face argument given to make_skin for the same model in skin_png.
std::uint32_t face_colour(SkinModel model) {
  switch (model) {
    case SkinModel::Slim:
      return 0xf0c8a0ff;
    case SkinModel::Legacy:
      return 0xb4845cff;
    case SkinModel::Classic:
      break;
  }
  return 0xc69c6dff;
}

const std::string& default_skin_png() {
  // Passes default_face_colour as the face, so the two cannot drift apart.
  static const std::string png =
      make_skin(64, false, default_face_colour(), 0x2c1e0eff, 0x00aaaaff, 0x463aa5ff);
  return png;
}

std::uint32_t default_face_colour() {
  return 0xa07850ff;
}

// The path is named by the SHA-256 of the PNG bytes, so it changes only when the picture does.
std::string skin_path(SkinModel model) {
  return "/textures/texture/" + net::hex_digest(net::HashKind::Sha256, skin_png(model));
}

std::string skin_url(const World& world, SkinModel model) {
  return world.url(skin_path(model));
}

// Always status 400; clients tell the cases apart by the code in the "error" field.
Reply oauth_error(const std::string& code) {
  Json answer = {
      {"error", code},
      {"error_description", "AADSTS70016: " + code + " Trace ID: 0c1f Correlation ID: 7d2a"},
      {"error_codes", Json::array({70016})},
      {"timestamp", "2024-05-01 12:00:00Z"},
      {"trace_id", "0c1f5d7e-4a5b-4c3d-9e8f-1a2b3c4d5e6f"},
      {"correlation_id", "7d2a6b1c-0e9f-4d8c-b7a6-5f4e3d2c1b0a"},
      {"error_uri", "https://login.microsoftonline.com/error?code=70016"}};
  return json_reply(400, answer.dump());
}

// Status 401 with the XErr number the caller chooses.
Reply xsts_refusal(std::uint64_t xerr) {
  Json answer = {{"Identity", "0"},
                 {"XErr", xerr},
                 {"Message", ""},
                 {"Redirect", "https://start.ui.xboxlive.com/AddProfile"}};
  return json_reply(401, answer.dump());
}

Reply app_registration_refusal() {
  Json answer = {{"path", "/authentication/login_with_xbox"},
                 {"errorMessage",
                  "Invalid app registration, see https://aka.ms/AppRegInfo for more information"}};
  return json_reply(403, answer.dump());
}

// The textures property's value is the textures document text, base64-encoded.
Reply session_profile_reply(const std::string& id, const std::string& name,
                            const std::string& textures_json) {
  Json profile = {{"id", id},
                  {"name", name},
                  {"properties",
                   Json::array({{{"name", "textures"}, {"value", base64_encode(textures_json)}}})},
                  {"profileActions", Json::array()}};
  return json_reply(200, profile.dump());
}

// Each path is the endpoint's part below the World's URL plus the service's fixed suffix. The two
// ending in "/" are prefixes, followed in the request by a name or an id.
AuthPaths auth_paths(const World& world) {
  const Endpoints e = world.endpoints();
  AuthPaths p;
  p.device_code = path_of(world, e.identity_platform) + "/consumers/oauth2/v2.0/devicecode";
  p.token = path_of(world, e.identity_platform) + "/consumers/oauth2/v2.0/token";
  p.xbox_user = path_of(world, e.xbox_user_auth) + "/user/authenticate";
  p.xsts = path_of(world, e.xsts) + "/xsts/authorize";
  p.minecraft_login = path_of(world, e.minecraft_services) + "/authentication/login_with_xbox";
  p.minecraft_profile = path_of(world, e.minecraft_services) + "/minecraft/profile";
  p.profile_by_name = path_of(world, e.profile_api) + "/users/profiles/minecraft/";
  p.session_profile = path_of(world, e.session_service) + "/session/minecraft/profile/";
  p.default_skin = path_of(world, e.default_skin);
  return p;
}

void serve_auth(World& world, const AuthSetup& setup) {
  const Endpoints e = world.endpoints();
  const AuthPaths paths = auth_paths(world);
  // The World is held by pointer in the lambdas below, so it must outlive the routes.
  World* w = &world;

  world.route("POST", paths.device_code, [setup, e](const Request& r) {
    return device_code_service(setup, e.application_id, r);
  });
  world.route("POST", paths.token,
              [setup, e](const Request& r) { return token_service(setup, e.application_id, r); });
  world.route("POST", paths.xbox_user,
              [setup, e](const Request& r) { return xbox_user_service(setup, e, r); });
  world.route("POST", paths.xsts,
              [setup, e](const Request& r) { return xsts_service(setup, e, r); });
  world.route("POST", paths.minecraft_login,
              [setup](const Request& r) { return minecraft_login_service(setup, r); });
  world.route("GET", paths.minecraft_profile,
              [setup, w](const Request& r) { return minecraft_profile_service(setup, *w, r); });

  // The owner is searched after the other players, so a player with the same name or id wins.
  std::vector<AuthPlayer> known = setup.players;
  if (setup.owner) known.push_back(*setup.owner);

  // Names are looked up without regard to letter case, as Mojang does.
  world.route_prefix(
      "GET", paths.profile_by_name, [known, prefix = paths.profile_by_name](const Request& r) {
        // The rest of the path is taken as the name without decoding.
        const std::string name = r.path.substr(prefix.size());
        for (const auto& p : known)
          if (lower(p.name) == lower(name))
            return json_reply(200, Json({{"id", p.id}, {"name", p.name}}).dump());
        Json missing = {{"path", "/users/profiles/minecraft/" + name},
                        {"errorMessage", "Couldn't find any profile with name " + name}};
        return json_reply(404, missing.dump());
      });
  world.route_prefix("GET", paths.session_profile,
                     [known, w, prefix = paths.session_profile](const Request& r) {
                       const std::string id = r.path.substr(prefix.size());
                       for (const auto& p : known)
                         if (p.id == id)
                           return session_profile_reply(p.id, p.name, textures_document(*w, p));
                       // An unknown id gets an empty 204 reply rather than an error.
                       return text_reply(204, "");
                     });

  // All three skins are served whether or not any player uses them, each at its own hash-named
  // path.
  for (SkinModel model : {SkinModel::Classic, SkinModel::Slim, SkinModel::Legacy})
    world.file(skin_path(model), skin_png(model), "image/png");
  world.file(paths.default_skin, default_skin_png(), "image/png");
}

}  // namespace corvind::world
