/*
 * Holds the process-wide record of outside addresses, starting from built-in defaults and
 * optionally overlaid by a JSON file named in CORVIND_ENDPOINTS. One table maps each JSON key to a
 * field of Endpoints, so parsing checks and assigns in one pass. main calls
 * init_endpoints_from_environment once; readers then go through endpoints(), and tests swap the
 * record with set_endpoints.
 */
#include "core/endpoints.h"

#include <mutex>

#include "core/file_read.h"
#include "core/json_strict.h"
#include "core/text.h"
#include "platform/platform.h"

#ifndef CORVIND_ASSET_SERVICE
// Each of these defaults applies only when the build does not define the macro itself.
#define CORVIND_ASSET_SERVICE "https://assets.corvind.invalid"
#endif
#ifndef CORVIND_EVENTS_SERVICE
#define CORVIND_EVENTS_SERVICE "https://events.corvind.invalid"
#endif
#ifndef CORVIND_SOCIAL_X
#define CORVIND_SOCIAL_X "https://corvind.invalid/x"
#endif
#ifndef CORVIND_SOCIAL_GITHUB
#define CORVIND_SOCIAL_GITHUB "https://corvind.invalid/github"
#endif
#ifndef CORVIND_SOCIAL_DISCORD
#define CORVIND_SOCIAL_DISCORD "https://corvind.invalid/discord"
#endif
#ifndef CORVIND_APPLICATION_ID
#define CORVIND_APPLICATION_ID "00000000-0000-0000-0000-000000000000"
#endif

namespace corvind {

namespace {

// A JSON key paired with a pointer to the Endpoints field it sets; a field missing from the table
// cannot be overridden from a file.
struct EndpointKey {
  const char* name;
  std::string Endpoints::*field;
};

// Adding a field to Endpoints needs a row here, with the key text exactly as files spell it.
constexpr EndpointKey kEndpointKeys[] = {
    {"version_manifest_host", &Endpoints::version_manifest_host},
    {"asset_host", &Endpoints::asset_host},
    {"runtime_list_host", &Endpoints::runtime_list_host},
    {"fabric_meta", &Endpoints::fabric_meta},
    {"fabric_maven", &Endpoints::fabric_maven},
    {"curseforge_files", &Endpoints::curseforge_files},
    {"identity_platform", &Endpoints::identity_platform},
    {"application_id", &Endpoints::application_id},
    {"xbox_user_auth", &Endpoints::xbox_user_auth},
    {"site_name", &Endpoints::site_name},
    {"xbox_relying_party", &Endpoints::xbox_relying_party},
    {"xsts", &Endpoints::xsts},
    {"minecraft_relying_party", &Endpoints::minecraft_relying_party},
    {"minecraft_services", &Endpoints::minecraft_services},
    {"game_website", &Endpoints::game_website},
    {"profile_api", &Endpoints::profile_api},
    {"session_service", &Endpoints::session_service},
    {"default_skin", &Endpoints::default_skin},
    {"asset_service", &Endpoints::asset_service},
    {"events_service", &Endpoints::events_service},
    {"social_x", &Endpoints::social_x},
    {"social_github", &Endpoints::social_github},
    {"social_discord", &Endpoints::social_discord},
};

std::mutex g_lock;  // guards g_current while it is replaced
// Filled from the defaults during static initialization, before main can read the environment.
Endpoints g_current = default_endpoints();

}  // namespace

Endpoints default_endpoints() {
  Endpoints e;
  e.version_manifest_host = "https://piston-meta.mojang.com";
  e.asset_host = "https://resources.download.minecraft.net";
  e.runtime_list_host = "https://piston-meta.mojang.com";
  e.fabric_meta = "https://meta.fabricmc.net";
  e.fabric_maven = "https://maven.fabricmc.net/";
  e.curseforge_files = "https://edge.forgecdn.net";
  e.identity_platform = "https://login.microsoftonline.com";
  e.application_id = CORVIND_APPLICATION_ID;
  e.xbox_user_auth = "https://user.auth.xboxlive.com";
  e.site_name = "user.auth.xboxlive.com";
  e.xbox_relying_party = "http://auth.xboxlive.com";
  e.xsts = "https://xsts.auth.xboxlive.com";
  e.minecraft_relying_party = "rp://api.minecraftservices.com/";
  e.minecraft_services = "https://api.minecraftservices.com";
  e.game_website = "https://www.minecraft.net";
  e.profile_api = "https://api.mojang.com";
  e.session_service = "https://sessionserver.mojang.com";
  e.default_skin =
      "https://textures.minecraft.net/texture/"
      "31f477eb1a7beee631c2ca64d06f8f68fa93a3386d04452ab27f43acdf1b60cb";
  e.asset_service = CORVIND_ASSET_SERVICE;
  e.events_service = CORVIND_EVENTS_SERVICE;
  e.social_x = CORVIND_SOCIAL_X;
  e.social_github = CORVIND_SOCIAL_GITHUB;
  e.social_discord = CORVIND_SOCIAL_DISCORD;
  return e;
}

// `e` is taken by value, so on any failure the caller's base is untouched and nothing half-applied
// is returned. Members are applied in file order, so a repeated key keeps its last value; the
// first unknown key or non-string value stops the whole read.
Result<Endpoints> endpoints_from_json(std::string_view text, Endpoints e) {
  auto parsed = json::parse(text);
  if (!parsed) return fail(parsed.error());
  if (parsed->kind != json::Node::Object) return fail("not a JSON object");
  for (const auto& [k, v] : parsed->members) {
    const EndpointKey* key = nullptr;
    for (const auto& candidate : kEndpointKeys)
      if (k == candidate.name) key = &candidate;
    if (!key) return fail(format("unknown key \"{}\"", k));
    if (v.kind != json::Node::String) return fail(format("key \"{}\" is not a string", k));
    e.*(key->field) = v.text;
  }
  return e;
}

Result<Endpoints> endpoints_from_file(const std::filesystem::path& file, Endpoints base) {
  const auto text = read_file(file);
  // Both failure texts are prefixed with the file's path, e.g. "/tmp/e.json: unknown key \"x\"".
  if (!text) return fail(format("{}: {}", path_text(file), text.error()));
  auto e = endpoints_from_json(*text, std::move(base));
  if (!e) return fail(format("{}: {}", path_text(file), e.error()));
  return e;
}

const Endpoints& endpoints() {
  std::lock_guard g(g_lock);
  return g_current;
}

// The whole record is replaced at once under the lock rather than field by field.
void set_endpoints(Endpoints e) {
  std::lock_guard g(g_lock);
  g_current = std::move(e);
}

Status init_endpoints_from_environment() {
  const auto file = platform::env_var("CORVIND_ENDPOINTS");
  // Unset means the defaults stay as they are and the call succeeds.
  if (!file) return {};
  // The file is applied over the built-in defaults, not over whatever record is current.
  auto e = endpoints_from_file(path_from_utf8(*file), default_endpoints());
  if (!e) return fail(format("CORVIND_ENDPOINTS: {}", e.error()));
  set_endpoints(std::move(*e));
  return {};
}

}  // namespace corvind
