// The game's command line and its start: Java in the game folder, its standard
// output and error into last-launch.log there (emptied at each start), never
// waited for. The access token of a Microsoft account reaches the game on its
// command line, wherever the version documents name it, and nowhere else.
//
// Runs on the play thread, as the last step of a play run. The functions
// that build the command line touch nothing; only start_game creates folders,
// the log and the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result.h"
#include "core/shared_state.h"
#include "game/install.h"
#include "net/http.h"

namespace corvind::play {

inline constexpr std::string_view kLogName = "last-launch.log";
inline constexpr std::uint32_t kMaxInitialHeapMb = 2048;

// "-Xmx{}M" and "-Xms{}M": the initial heap is half the maximum, at most 2048 MB.
std::vector<std::string> memory_options(std::uint32_t ram_mb);

// The event's memory when it names one, else the setting's.
std::uint32_t memory_of(const std::optional<Event>& event, std::uint32_t ram_mb);

// How the game is told to join `address`: by quick play when the vanilla
// document's game arguments know it, else by "--server" and "--port" (25565
// when the address carries no valid port after its last ':').
std::vector<std::string> server_arguments(const net::Json& vanilla, const std::string& address);

// The whole argument list after the program; `launcher` is the text of the
// launcher's own executable path ("" when unknown). Fails with "Fabric sin
// mainClass" when the Fabric profile names no main class.
Result<std::vector<std::string>> game_arguments(const game::GameInstall& install,
                                                const Account& account,
                                                const std::optional<Event>& event,
                                                const std::filesystem::path& data_dir,
                                                const std::filesystem::path& game_dir,
                                                std::uint32_t ram_mb, const std::string& launcher);

// Reports "Abriendo Minecraft...", builds the command line and starts Java.
// Success means the process was created.
Status start_game(const game::GameInstall& install, const Account& account,
                  const std::optional<Event>& event, const std::filesystem::path& data_dir,
                  const std::filesystem::path& game_dir, std::uint32_t ram_mb,
                  const StatusFn& status);

}  // namespace corvind::play
