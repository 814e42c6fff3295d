// The play run behind "Jugar": account renewal, the saved event code, the
// pack and its optional mods, the game installation, the mod synchronisation
// and the start of Java. It reports through SharedState only: status and
// progress through a StatusSink, the account and the optional-mod list as
// they become known, and at its end `busy`, `launched` or `error`.
//
// It never writes launcher.json (the window saves the posted account), never
// shows the event (only redemption does), never installs the game anywhere but
// the data folder, and never waits for the game it started.
//
// `play_worker` is the body of one detached thread per run; the window fills
// the PlayJob on its own thread and never waits for the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/gui_context.h"
#include "core/records.h"
#include "core/result.h"
#include "core/shared_state.h"
#include "play/mods.h"

namespace corvind::play {

// What one play thread owns: copies taken from Settings when the run starts.
struct PlayJob {
  std::filesystem::path data_dir;  // the install folder, or the per-user folder
  Account account;
  std::optional<std::string> event_code;
  SharedHandle shared;
  GuiHandle gui;
  Choices optional;  // pack entry path -> on/off
  std::uint32_t ram_mb = 4096;
  bool autoplay = false;
};

// The run's view of its job; every member refers into the PlayJob.
struct PlayContext {
  const StatusSink& status;
  const Account& account;
  const SharedHandle& shared;
  const std::optional<std::string>& event_code;
  const std::filesystem::path& data_dir;
  const Choices& optional;
  const bool& autoplay;
  const std::uint32_t& ram_mb;
};

// Thread body: runs the pipeline and reports its end.
void play_worker(PlayJob job);

// Every step in order; the first failure ends the run with its text.
Status run_play_pipeline(const PlayContext& context);

}  // namespace corvind::play
