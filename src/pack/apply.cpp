/*
 * Applies the results of event redemption and pack resolution to shared state. Workers fetch and
 * resolve without holding the state lock, take it only to store results, and request a repaint
 * after each change. apply_event stores the event and its picture before it refreshes the pack
 * state of the event's folder.
 */
#include "pack/apply.h"

#include "core/text.h"
#include "net/http.h"
#include "net/texture.h"
#include "pack/event.h"
#include "pack/resolve.h"

namespace corvind::pack {

namespace {

void repaint(const GuiHandle& gui) {
  if (gui) request_repaint(*gui);
}

// The result is none when the event has no image, there is no window, the download fails or
// decoding fails. Otherwise the texture is named "event-<id>".
std::optional<TextureHandle> event_picture(const GuiHandle& gui, const Event& event) {
  if (!event.image || !gui) return std::nullopt;
  auto bytes = net::get_bytes(*event.image, net::kPictureLimit);
  if (!bytes) return std::nullopt;
  return net::texture_from_bytes(*gui, format("event-{}", event.id), *bytes);
}

}  // namespace

std::filesystem::path event_folder(const std::filesystem::path& data_dir, const Event& event) {
  return data_dir / "events" / path_from_utf8(event.id);
}

void apply_event(const SharedHandle& shared, const GuiHandle& gui, Event event,
                 const std::filesystem::path& data_dir) {
  // Downloaded and decoded before the state is locked, so the lock is not held while waiting on
  // the network.
  std::optional<TextureHandle> picture = event_picture(gui, event);
  const PackSource source = event_pack_source(event);
  const std::filesystem::path folder = event_folder(data_dir, event);
  {
    auto locked = lock_state(shared);
    locked->event.emplace(std::move(event), std::move(picture));
  }
  // Repainted before the pack is resolved, so the event shows without waiting for the resolve.
  repaint(gui);
  refresh_pack_state(shared, gui, source, folder);
}

std::map<std::string, Optional> shown_optional_mods(std::map<std::string, Optional> optional) {
  for (auto& [path, mod] : optional) {
    mod.name = one_line(mod.name);
    // The tooltip is one line: this many characters still fit the narrowest window.
    mod.description = one_line(mod.description, 100);
  }
  return optional;
}

void refresh_pack_state(const SharedHandle& shared, const GuiHandle& gui, const PackSource& source,
                        const std::filesystem::path& play_folder) {
  auto resolved = resolve_pack(source, play_folder / "pack-state.json");
  // When the pack does not resolve, the stored optional mods stay as they were and no repaint is
  // requested.
  if (!resolved) return;
  {
    auto locked = lock_state(shared);
    locked->optional_mods = shown_optional_mods(std::move(resolved->optional));
  }
  repaint(gui);
}

void redeem_worker(RedeemJob job) {
  auto event = redeem_event(job.code);
  {
    auto locked = lock_state(job.shared);
    // busy and status are cleared whether or not the redemption worked; only a failure sets error.
    locked->busy = false;
    locked->status.clear();
    if (event)
      locked->redeemed_code = job.code;
    else
      locked->error = one_line(event.error());
  }
  // Called after the lock block has ended, since apply_event and refresh_pack_state lock the state
  // themselves.
  if (event) apply_event(job.shared, job.gui, std::move(*event), job.data_dir);
  repaint(job.gui);
}

void default_pack_worker(DefaultPackJob job) {
  refresh_pack_state(job.shared, job.gui, default_pack_source(), job.data_dir);
}

}  // namespace corvind::pack
