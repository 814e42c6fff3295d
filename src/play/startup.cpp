// The self-update downloads the published executable whole, checks its SHA-256
// exactly, writes it durably to launcher-update.tmp in the per-user folder and
// only then puts it in the place of the running executable, so that a failure
// at any step leaves the running program's file whole.
#include "play/startup.h"

#include "core/atomic_file.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/text.h"
#include "net/digest.h"
#include "net/http.h"
#include "net/texture.h"
#include "pack/apply.h"
#include "pack/event.h"
#include "pack/source.h"
#include "platform/platform.h"

namespace corvind::play {

namespace fs = std::filesystem;

namespace {

const std::string* string_member(const net::Json& doc, std::string_view key) {
  if (!doc.is_object()) return nullptr;
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

void repaint(const GuiHandle& gui) {
  if (gui) request_repaint(*gui);
}

// Steps 6 to 9: download, check, write, replace. The error is the failure's text.
Status install_update(const std::string& url, const std::string& sha256,
                      const fs::path& temporary) {
  auto bytes = net::get_bytes(url);
  if (!bytes) return fail(bytes.error());
  if (net::hex_digest(net::HashKind::Sha256, *bytes) != sha256)
    return fail("descarga corrupta (sha256 no coincide)");
  if (Status written = write_atomic(temporary, *bytes, {.durable = true}); !written) return written;
  std::string error;
  const auto running = platform::executable_path(&error);
  if (!running || !platform::replace_executable(*running, temporary, &error)) return fail(error);
  return {};
}

void self_update(const StartupJob& job) {
  if (platform::env_var("CORVIND_SHOT")) return;
  auto manifest = net::fetch_json(endpoints().asset_service + "/launcher/latest.json");
  if (!manifest) return;
  const std::string* version = string_member(*manifest, "version");
  const std::string* url = string_member(*manifest, kPlatformKey);
  const std::string* sha256 = string_member(*manifest, std::string(kPlatformKey) + "_sha256");
  if (!version || !url || !sha256 || *version == kLauncherVersion) return;

  {
    auto locked = lock_state(job.shared);
    locked->status = one_line(format("Actualizando launcher a v{}...", *version));
  }
  repaint(job.gui);

  const fs::path temporary = user_dir() / kUpdateFile;
  const Status installed = install_update(*url, *sha256, temporary);
  std::error_code ec;
  fs::remove(temporary, ec);  // gone after every attempt; a failure here changes nothing
  if (installed) {
    if (const auto running = platform::executable_path())
      platform::restart_with_own_arguments(*running);  // a failed start is not reported
    platform::exit_process(0);
  }
  {
    auto locked = lock_state(job.shared);
    locked->status = one_line(format("No se pudo actualizar el launcher: {}", installed.error()));
  }
  repaint(job.gui);  // the ads and the pack may fail too, and then nothing else asks for a frame
}

Ad ad_from(const GuiHandle& gui, const net::Json& value, std::string_view key) {
  Ad ad;
  if (const std::string* image = string_member(value, "image"); image && gui) {
    if (auto bytes = net::get_bytes(*image))
      ad.image = net::texture_from_bytes(*gui, format("ad-{}", key), *bytes);
  }
  if (const std::string* title = string_member(value, "title")) ad.title = one_line(*title);
  if (const std::string* url = string_member(value, "url")) ad.url = *url;
  return ad;
}

void load_ads(const StartupJob& job) {
  auto manifest = net::fetch_json(endpoints().asset_service + "/launcher/ads.json");
  if (!manifest) return;
  static constexpr std::string_view keys[] = {"left", "right"};
  for (std::size_t slot = 0; slot < std::size(keys); ++slot) {
    if (!manifest->is_object()) break;
    const auto it = manifest->find(keys[slot]);
    if (it == manifest->end() || it->is_null()) continue;
    Ad ad = ad_from(job.gui, *it, keys[slot]);
    auto locked = lock_state(job.shared);
    locked->ads[slot] = std::move(ad);
  }
  repaint(job.gui);
}

void restore_pack(const StartupJob& job) {
  if (job.event_code) {
    // A code that no longer redeems shows nothing; it stays saved.
    if (auto event = pack::redeem_event(*job.event_code))
      pack::apply_event(job.shared, job.gui, std::move(*event), job.data_dir);
    return;
  }
  pack::refresh_pack_state(job.shared, job.gui, pack::default_pack_source(), job.data_dir);
}

}  // namespace

void startup_worker(StartupJob job) {
  platform::remove_replaced_executable();
  self_update(job);
  load_ads(job);
  restore_pack(job);
}

}  // namespace corvind::play
