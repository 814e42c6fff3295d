/*
 * Publishes the launcher's own documents into a World. serve_release stores an executable under a
 * download path and a latest document that names it with its SHA-256. serve_ads stores two skin
 * PNGs and an ads document whose slots point at them through world.url.
 */
#include "world/launcher_world.h"

#include <nlohmann/json.hpp>

#include "net/digest.h"
#include "world/auth_world.h"
#include "world/pack_world.h"

namespace corvind::world {

Release serve_release(World& world, const std::string& version, std::string executable) {
  const std::string path = pack_file_path("/launcher/download/", version + "/corvind-launcher.exe");
  // The digest is taken here, before the bytes are moved into the world below, because the
  // moved-from string can no longer be hashed.
  Release release{version, world.url(path), net::hex_digest(net::HashKind::Sha256, executable)};
  world.file(path, std::move(executable));
  world.file(std::string(kLatestPath), latest_json(release), "application/json");
  return release;
}

std::string latest_json(const Release& release) {
  return nlohmann::json{
      {"version", release.version}, {"windows", release.url}, {"windows_sha256", release.sha256}}
      .dump();
}

void serve_ads(World& world) {
  // Any picture serves; the skins are PNGs the world has at hand.
  world.file("/launcher/ads/left.png", skin_png(SkinModel::Classic), "image/png");
  world.file("/launcher/ads/right.png", default_skin_png(), "image/png");
  const nlohmann::json ads = {
      {"left",
       {{"image", world.url("/launcher/ads/left.png")},
        {"title", "Servidor de temporada"},
        {"url", "https://corvind.invalid/temporada"}}},
      {"right",
       {{"image", world.url("/launcher/ads/right.png")},
        {"title", "Únete al Discord"},
        {"url", "https://corvind.invalid/discord"}}},
  };
  world.file(std::string(kAdsPath), ads.dump(), "application/json");
}

}  // namespace corvind::world
