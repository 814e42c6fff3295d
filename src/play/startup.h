// The start-up work, once per program start: the self-update (unless
// CORVIND_SHOT is set), then the two ad slots, then the saved pack choice (the
// saved event code redeemed again, or the default pack's optional mods).
//
// `startup_worker` is the body of one detached thread. It reports through
// SharedState only (a status text, the ad slots, and what applying an event or
// refreshing the pack writes) and never touches `busy` or `error`. A successful
// self-update ends the whole process, whatever else is running.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/gui_context.h"
#include "core/shared_state.h"

namespace corvind::play {

// The launcher's own version, compared byte for byte with the published one.
inline constexpr std::string_view kLauncherVersion = "0.0.4";
// The platform whose executable and digest latest.json names.
inline constexpr std::string_view kPlatformKey = "windows";
inline constexpr std::string_view kUpdateFile = "launcher-update.tmp";
// Beside it: held by the one launcher that updates, from the download to the
// restart; a launcher that finds it held starts as it is.
inline constexpr std::string_view kUpdateLock = "launcher-update.lock";
// The new executable streams to disk; a larger answer is refused.
inline constexpr std::size_t kExecutableLimit = 256 * 1024 * 1024;

struct StartupJob {
  std::filesystem::path data_dir;
  std::optional<std::string> event_code;
  SharedHandle shared;
  GuiHandle gui;  // repaints, and the ad pictures' textures
};

void startup_worker(StartupJob job);

}  // namespace corvind::play
