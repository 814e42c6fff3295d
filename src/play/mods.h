// Mod synchronisation: brings a play folder's game folder in line with a
// resolved pack. It deletes recorded files that are outdated or no longer
// wanted, downloads the missing ones in one verified batch (through ".part"
// files, so nothing partial ever carries a final name) and then rewrites
// pack-state.json. It never touches a file that pack-state.json does not record
// and the pack does not name, never deletes a recorded path that would leave
// the game folder, and never deletes what a link points to.
//
// Runs on the play thread; the batch's workers call the status reporter too.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/result.h"
#include "core/shared_state.h"
#include "net/download.h"
#include "pack/resolve.h"

namespace corvind::play {

// An automatic launch retries: the game of an earlier launch may still hold
// files of the game folder open.
inline constexpr int kAutoplayAttempts = 30;
inline constexpr std::chrono::milliseconds kAttemptWait{2000};

// How the synchronisation waits between attempts; unset means a real sleep.
using SleepFn = std::function<void(std::chrono::milliseconds)>;

// Pack entry path -> the user's on/off choice for an optional entry.
using Choices = std::unordered_map<std::string, bool>;

// One attempt, or up to kAutoplayAttempts with `autoplay`, kAttemptWait apart.
// The error is the last attempt's text.
Status sync_mods(const pack::ResolvedPack& pack, const Choices& choices,
                 const std::filesystem::path& game_dir, const std::filesystem::path& state_file,
                 const StatusFn& status, bool autoplay, const SleepFn& sleep = {});

// The batch's progress: "Actualizando mods ({}/{})" and done / total.
net::ProgressFn mods_progress(const StatusFn& status);

}  // namespace corvind::play
