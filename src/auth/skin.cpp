/*
 * Turns an account into a skin picture address and publishes the decoded texture. player_id yields
 * a UUID, textures_document fetches the session profile and decodes the Base64 document in its
 * first property, and profile_skin reads the SKIN url and model from it, falling back to the
 * default skin at any failed step. find_skin then upgrades http, and skin_worker downloads, builds
 * the texture, stores it under the lock and repaints after releasing it.
 */
#include "auth/skin.h"

#include "auth/answer.h"
#include "auth/base64.h"
#include "core/endpoints.h"
#include "core/text.h"
#include "net/http.h"
#include "net/texture.h"

namespace corvind::auth {

namespace {

// Microsoft accounts carry their UUID and cost no request; others need the name lookup, and a
// failed fetch or an "id" that is missing or not text gives none.
std::optional<std::string> player_id(const Account& account) {
  if (const auto* microsoft = std::get_if<account::Microsoft>(&account)) return microsoft->uuid;
  // The name goes into the path as it is: the card admits only letters, digits
  // and '_', so there is nothing to escape.
  auto answer = net::fetch_json(endpoints().profile_api + "/users/profiles/minecraft/" +
                                account_name(account));
  if (!answer) return std::nullopt;
  const std::string* id = string_member(*answer, "id");
  if (!id) return std::nullopt;
  return *id;
}

// The textures document inside the session profile, or none.
std::optional<net::Json> textures_document(const std::string& id) {
  auto profile = net::fetch_json(endpoints().session_service + "/session/minecraft/profile/" + id);
  if (!profile) return std::nullopt;
  const net::Json* properties = member(*profile, "properties");
  // Only the first property is read: an empty or non-array "properties" ends the lookup.
  if (!properties || !properties->is_array() || properties->empty()) return std::nullopt;
  const std::string* value = string_member(properties->front(), "value");
  if (!value) return std::nullopt;
  auto bytes = base64_decode(*value);
  if (!bytes) return std::nullopt;
  auto document = net::parse_json(*bytes);
  if (!document) return std::nullopt;
  return std::move(*document);
}

SkinSource profile_skin(const Account& account) {
  const SkinSource fallback{endpoints().default_skin, false};
  auto id = player_id(account);
  if (!id) return fallback;
  auto document = textures_document(*id);
  if (!document) return fallback;
  const net::Json* textures = member(*document, "textures");
  const net::Json* skin = textures ? member(*textures, "SKIN") : nullptr;
  if (!skin) return fallback;
  // Starting from the fallback keeps the default address when "url" is missing or not text; slim
  // changes only when metadata exists, and only an exact "slim" sets it, so "Slim" stays classic.
  SkinSource source = fallback;
  if (const std::string* url = string_member(*skin, "url")) source.url = *url;
  // Read even without a "url": a slim default figure is possible.
  if (const net::Json* metadata = member(*skin, "metadata")) {
    const std::string* model = string_member(*metadata, "model");
    source.slim = model && *model == "slim";
  }
  return source;
}

std::string upgrade_to_https(std::string url) {
  static constexpr std::string_view kFrom = "http://";
  static constexpr std::string_view kTo = "https://";
  for (std::size_t at = url.find(kFrom); at != std::string::npos; at = url.find(kFrom, at)) {
    url.replace(at, kFrom.size(), kTo);
    at += kTo.size();
  }
  return url;
}

}  // namespace

SkinSource find_skin(const Account& account) {
  SkinSource source = profile_skin(account);
  source.url = upgrade_to_https(std::move(source.url));
  return source;
}

void skin_worker(SkinJob job, FetchBytes fetch) {
  const std::string name = account_name(job.account);
  const SkinSource source = find_skin(job.account);
  auto bytes = fetch ? fetch(source.url) : net::get_bytes(source.url, net::kPictureLimit);
  if (!bytes) return;
  // A null handle is replaced by an empty context so the texture and repaint calls still get one.
  GuiContext none;
  const GuiContext& gui = job.gui ? *job.gui : none;
  auto texture =
      net::texture_from_bytes(gui, format("skin-{}", name), *bytes, TextureFilter::Nearest);
  if (!texture) return;
  {
    // The lock is released before request_repaint, so a repaint handler that takes the record does
    // not find it held.
    auto locked = lock_state(job.shared);
    // The replaced skin's texture goes with its handle.
    locked->skin = Skin{std::move(*texture), name, source.slim};
  }
  request_repaint(gui);
}

}  // namespace corvind::auth
