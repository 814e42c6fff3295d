// Applying a redeemed event and publishing a pack's optional-mod list, from job
// threads. These write only the `event`, `optional_mods`, `redeemed_code`,
// `busy`, `status` and `error` slots of SharedState, each under a short lock that
// is never held across a download, a resolution or a texture upload.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "core/gui_context.h"
#include "core/records.h"
#include "core/shared_state.h"
#include "pack/source.h"

namespace corvind::pack {

// What the job of the event dialog's "Usar" owns.
struct RedeemJob {
  std::string code;  // as the dialog passes it (trimmed)
  std::filesystem::path data_dir;
  SharedHandle shared;
  GuiHandle gui;
};

// What the job of "Quitar evento" owns.
struct DefaultPackJob {
  std::filesystem::path data_dir;
  SharedHandle shared;
  GuiHandle gui;
};

// The event's play folder: data folder, "events", id.
std::filesystem::path event_folder(const std::filesystem::path& data_dir, const Event& event);

// Shows the event (picture as texture "event-{id}" when it downloads and decodes)
// and then publishes its pack's optional mods.
void apply_event(const SharedHandle& shared, const GuiHandle& gui, Event event,
                 const std::filesystem::path& data_dir);

// A pack's optional-mod list as the `optional_mods` slot holds it: names and
// descriptions bounded for the options overlay (one_line).
std::map<std::string, Optional> shown_optional_mods(std::map<std::string, Optional> optional);

// Resolves the pack only for its optional mods; a failure leaves the list as it was.
void refresh_pack_state(const SharedHandle& shared, const GuiHandle& gui, const PackSource& source,
                        const std::filesystem::path& play_folder);

// Thread bodies.
void redeem_worker(RedeemJob job);
void default_pack_worker(DefaultPackJob job);

}  // namespace corvind::pack
