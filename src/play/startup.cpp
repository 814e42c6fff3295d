// The self-update streams the published executable to launcher-update.tmp.part
// in the per-user folder while hashing it (it is never held whole in memory),
// checks its SHA-256 exactly, names it launcher-update.tmp durably and only
// then puts it in the place of the running executable, so that a failure at
// any step leaves the running program's file whole.
//
// Launchers started together would share those files: one of them updates at
// a time, holding launcher-update.lock from the download to the restart; the
// others start as they are.
#include "play/startup.h"

#include "core/atomic_file.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/text.h"
#include "net/digest.h"
#include "net/download.h"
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
  auto body = net::stream_to_part(net::shared_client(), url, temporary, net::HashKind::Sha256,
                                  {.durable = true}, kExecutableLimit);
  if (!body) return fail(std::move(body.error().text));
  if (body->digest != sha256) {
    net::discard(body->part);
    return fail("descarga corrupta (sha256 no coincide)");
  }
  if (Status written = net::commit(body->part); !written) return written;
  std::string error;
  const auto running = platform::executable_path(&error);
  if (!running || !platform::replace_executable(*running, temporary, &error)) return fail(error);
  return {};
}

// Whether this launcher is the one to update now: false when another one holds
// the lock; an error when the lock cannot be had at all.
Result<bool> take_update_lock(platform::FileLock& lock) {
  const fs::path folder = user_dir();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec && !fs::is_directory(folder)) return fail(platform::describe_error(ec));
  const fs::path file = folder / kUpdateLock;
  std::string error;
  switch (platform::try_lock_file(file, lock, &error)) {
    case platform::LockOutcome::Taken:
      return true;
    case platform::LockOutcome::Held:
      return false;
    case platform::LockOutcome::Failed:
      break;
  }
  return fail(format("{}: {}", file, error));
}

// Step 10. The lock goes first: the new process must be free to take it, and
// no handle of it reaches the child in any case.
[[noreturn]] void restart(platform::FileLock& lock) {
  platform::unlock_file(lock);
  if (const auto running = platform::executable_path())
    platform::restart_with_own_arguments(*running);  // a failed start is not reported
  platform::exit_process(0);
}

// The status line the window shows, cut to one line, and a frame to show it.
void show_status(const StartupJob& job, const std::string& text) {
  {
    auto locked = lock_state(job.shared);
    locked->status = one_line(text);
  }
  repaint(job.gui);
}

void self_update(const StartupJob& job) {
  if (platform::env_var("CORVIND_SHOT")) return;
  // The running file's name, taken before another launcher can replace the file.
  platform::executable_path();
  auto manifest = net::fetch_json(endpoints().asset_service + "/launcher/latest.json");
  if (!manifest) return;
  const std::string* version = string_member(*manifest, "version");
  const std::string* url = string_member(*manifest, kPlatformKey);
  const std::string* sha256 = string_member(*manifest, std::string(kPlatformKey) + "_sha256");
  if (!version || !url || !sha256 || *version == kLauncherVersion) return;

  platform::FileLock lock;
  const Result<bool> mine = take_update_lock(lock);
  if (!mine) {
    show_status(job, format("No se pudo actualizar el launcher: {}", mine.error()));
    return;
  }
  if (!*mine) return;  // another launcher is updating: this one starts as it is
  // A launcher started together with this one may have put the published file
  // in place already: start it rather than fetch it a second time.
  if (const auto running = platform::executable_path();
      running && net::file_hex_digest(net::HashKind::Sha256, *running) == *sha256)
    restart(lock);

  show_status(job, format("Actualizando launcher a v{}...", *version));

  const fs::path temporary = user_dir() / kUpdateFile;
  const Status installed = install_update(*url, *sha256, temporary);
  // Gone after every attempt, the partial file included; a failure here changes nothing.
  std::error_code ec;
  fs::remove(temporary, ec);
  fs::remove(net::part_path(temporary), ec);
  if (installed) restart(lock);
  // The ads and the pack may fail too, and then nothing else asks for a frame.
  show_status(job, format("No se pudo actualizar el launcher: {}", installed.error()));
}

Ad ad_from(const GuiHandle& gui, const net::Json& value, std::string_view key) {
  Ad ad;
  if (const std::string* image = string_member(value, "image"); image && gui) {
    if (auto bytes = net::get_bytes(*image, net::kPictureLimit))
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
