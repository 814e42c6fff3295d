/*
 * Turns an installed game, an account and an optional event into the Java command line, then
 * starts it. game_arguments builds the list in this order: memory and collector options, the
 * vanilla then Fabric JVM arguments, the Fabric main class, the vanilla then Fabric game arguments
 * and, for an event with a server, the join arguments. start_game creates the folders, opens the
 * log and starts Java detached with that list.
 */
#include "play/launch.h"

#include <system_error>

#include "auth/offline.h"
#include "core/text.h"
#include "game/arguments.h"
#include "game/json_access.h"
#include "platform/platform.h"

namespace corvind::play {

namespace fs = std::filesystem;

namespace {

// Fixed collector options, placed after the memory options and before the version's own JVM
// arguments.
constexpr const char* kCollectorOptions[] = {
    "-XX:+UseG1GC",
    "-XX:+ParallelRefProcEnabled",
    "-XX:MaxGCPauseMillis=50",
    "-XX:+UnlockExperimentalVMOptions",
    "-XX:G1NewSizePercent=30",
    "-XX:G1ReservePercent=20",
    "-XX:G1HeapRegionSize=16M",
    "-XX:+UseStringDeduplication",
};

constexpr std::string_view kDefaultPort = "25565";

// One or more decimal digits after an optional single '+', of a value no
// larger than 65535 (leading zeros allowed).
bool valid_port(std::string_view text) {
  // Digits are checked one at a time and the check stops above 65535, so "65536" fails on its last
  // digit and no overflow can occur; "+0080" passes as port 80.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  return true;
}

const net::Json& arguments_of(const net::Json& doc, std::string_view kind) {
  return game::member(game::member(doc, "arguments"), kind);
}

// Player name, UUID, access token and user type of an account.
struct Player {
  std::string name;
  std::string uuid;
  std::string access_token;
  std::string user_type;
};

// An offline account gets a UUID derived from its name, the token "0" and the user type legacy; a
// Microsoft account keeps its own token under msa.
Player player_of(const Account& account) {
  if (const auto* ms = std::get_if<account::Microsoft>(&account))
    return {ms->name, ms->uuid, ms->access_token, "msa"};
  const auto& offline = std::get<account::Offline>(account);
  return {offline.name, auth::offline_uuid(offline.name), "0", "legacy"};
}

std::string classpath_text(const std::vector<fs::path>& entries) {
  std::string text;
  for (const fs::path& entry : entries) {
    // Entries are joined with ';', the Windows class path separator, with no separator at either
    // end.
    if (!text.empty()) text += ';';
    text += path_text(entry);
  }
  return text;
}

void append(std::vector<std::string>& to, std::vector<std::string> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<std::string> memory_options(std::uint32_t ram_mb) {
  // With 4096 MB this gives -Xmx4096M and an initial heap of 2048 MB, or kMaxInitialHeapMb when
  // that is smaller.
  return {format("-Xmx{}M", ram_mb), format("-Xms{}M", std::min(ram_mb / 2, kMaxInitialHeapMb))};
}

std::uint32_t memory_of(const std::optional<Event>& event, std::uint32_t ram_mb) {
  // An event that sets its own memory takes precedence over the player's setting.
  return event && event->ram_mb ? *event->ram_mb : ram_mb;
}

std::vector<std::string> server_arguments(const net::Json& vanilla, const std::string& address) {
  // Versions whose game arguments mention quickPlayMultiplayer take the address whole; the others
  // need the host and the port given separately.
  if (net::compact_json(arguments_of(vanilla, "game")).find("quickPlayMultiplayer") !=
      std::string::npos)
    return {"--quickPlayMultiplayer", address};
  const auto colon = address.rfind(':');
  // The address is split at the last colon only when a valid port follows: "mc.host:25570" gives
  // host mc.host and port 25570, while "[::1]" is kept whole and gets port 25565.
  if (colon != std::string::npos && valid_port(std::string_view(address).substr(colon + 1)))
    return {"--server", address.substr(0, colon), "--port", address.substr(colon + 1)};
  return {"--server", address, "--port", std::string(kDefaultPort)};
}

Result<std::vector<std::string>> game_arguments(const game::GameInstall& install,
                                                const Account& account,
                                                const std::optional<Event>& event,
                                                const fs::path& data_dir, const fs::path& game_dir,
                                                std::uint32_t ram_mb, const std::string& launcher) {
  const net::Json& main_class = game::member(install.fabric, "mainClass");
  if (!main_class.is_string()) return fail("Fabric sin mainClass");

  const Player player = player_of(account);
  const fs::path natives = data_dir / "natives";
  const std::string separator = ";";
  const std::string classpath = classpath_text(install.classpath);
  const std::string version_name = game::text_or(game::member(install.vanilla, "id"), "");
  const game::LaunchVars vars{natives,     separator,           classpath,       data_dir,
                              game_dir,    version_name,        player.name,     install.vanilla,
                              player.uuid, player.access_token, player.user_type};

  // The order matters: JVM options must come before the main class, and everything after the main
  // class goes to the game as its own arguments.
  std::vector<std::string> args = memory_options(memory_of(event, ram_mb));
  args.insert(args.end(), std::begin(kCollectorOptions), std::end(kCollectorOptions));
  args.push_back(format("-Dcorvind.launcher={}", launcher));
  append(args, game::expand_arguments(vars, arguments_of(install.vanilla, "jvm")));
  append(args, game::expand_arguments(vars, arguments_of(install.fabric, "jvm")));
  args.push_back(main_class.get<std::string>());
  append(args, game::expand_arguments(vars, arguments_of(install.vanilla, "game")));
  append(args, game::expand_arguments(vars, arguments_of(install.fabric, "game")));
  if (event && event->server) append(args, server_arguments(install.vanilla, *event->server));
  return args;
}

Status start_game(const game::GameInstall& install, const Account& account,
                  const std::optional<Event>& event, const fs::path& data_dir,
                  const fs::path& game_dir, std::uint32_t ram_mb, const StatusFn& status) {
  status("Abriendo Minecraft...", 1.0f);

  // Neither folder is worth failing the start for: the game makes what it
  // needs, and a failure to start shows up below with the system's text.
  std::error_code ec;
  fs::create_directories(data_dir / "natives", ec);
  fs::create_directories(game_dir, ec);

  // When the launcher's own path cannot be found, the launcher property is passed empty.
  const auto launcher = platform::executable_path();
  auto args = game_arguments(install, account, event, data_dir, game_dir, ram_mb,
                             launcher ? path_text(*launcher) : std::string());
  if (!args) return fail(args.error());

  platform::OutputFile log;
  std::string error;
  // The log in the game folder must open before Java starts; any failure here returns its text and
  // the game is not started.
  if (!platform::open_output(game_dir / kLogName, log, &error)) return fail(error);
  if (!platform::duplicate_output(log, &error)) return fail(error);
  if (!platform::start_detached(install.java, *args, game_dir, log, &error))
    return fail(format("No se pudo iniciar Java: {}", error));
  return {};
}

}  // namespace corvind::play
