// Whole play runs, from a PlayJob to the stand-in Java started, against one
// world serving the game, the generated pack of about 200 mods, the sign-in
// chain and the events service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "auth/chain.h"
#include "core/settings.h"
#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "game/install.h"
#include "java_stub/stub_log.h"
#include "net/digest.h"
#include "pack/state.h"
#include "platform/platform.h"
#include "play/launch.h"
#include "play/run.h"
#include "world/auth_world.h"
#include "world/game_world.h"
#include "world/mods_world.h"
#include "world/pack_world.h"
#include "world/scoped_world.h"

namespace corvind::play {
namespace {

namespace fs = std::filesystem;
using corvind::testing::slurp;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Status_ = std::pair<std::string, float>;

// Each test gets a fresh world serving the game, the mod pack and the sign-in chain, a temporary
// folder whose Corvind subfolder is the data folder, and a shared record that a fake GUI samples
// on every repaint.
struct PlayRun : ::testing::Test {
  world::ScopedWorld world;
  world::ServedGame game;
  world::ServedModPack pack;
  world::AuthSetup auth;
  corvind::testing::TempDir dir{"play"};
  fs::path data = dir.root / "Corvind";
  SharedHandle shared = make_shared_state();

  std::mutex lock;  // guards statuses, account_seen and mods_seen
  std::vector<Status_> statuses;
  // The status shown by the first repaint that saw the account posted, and
  // the first that saw the optional-mod list.
  std::optional<std::string> account_seen, mods_seen;
  // Every repaint of a play run is requested while the shared record is locked
  // (the status operation and the final report), so reading it here is safe:
  // the record as each repaint saw it.
  GuiHandle gui = [this] {
    auto g = std::make_shared<GuiContext>();
    // Each repaint appends the status and progress of that moment, and keeps the status of the
    // first repaint after the account was posted and of the first after the optional-mod list
    // appeared.
    g->request_repaint = [this] {
      std::lock_guard<std::mutex> hold(lock);
      statuses.emplace_back(shared->state.status, shared->state.progress);
      if (shared->state.signed_in && !account_seen) account_seen = shared->state.status;
      if (!shared->state.optional_mods.empty() && !mods_seen) mods_seen = shared->state.status;
    };
    return g;
  }();

  void SetUp() override {
    ASSERT_TRUE(world);
    world::GameShape shape;
    shape.loader = "0.16.13";  // the pack's
    // Setup fails the test when the world cannot serve the game or the pack, and shows the error
    // text with the failure.
    auto served_game = world::serve_game(*world, shape);
    ASSERT_TRUE(served_game) << served_game.error();
    game = std::move(*served_game);
    auto served_pack = world::serve_mod_pack(*world);
    ASSERT_TRUE(served_pack) << served_pack.error();
    pack = std::move(*served_pack);
    world::serve_auth(*world, auth);
  }

  // Every job uses the same data folder, shared record and GUI; 4096 matches the memory the tests
  // give expected_log.
  PlayJob job(Account account, std::optional<std::string> code = std::nullopt) const {
    return PlayJob{data, std::move(account), std::move(code), shared, gui, {}, 4096, false};
  }
  // busy is set first, as the window would set it, and the records from any earlier run are
  // cleared so that each check sees only this run; play_worker runs on the test's own thread.
  void run(PlayJob j) {
    {
      auto locked = lock_state(shared);
      locked->busy = true;  // as the window sets it
    }
    statuses.clear();
    account_seen = mods_seen = std::nullopt;
    play_worker(std::move(j));
  }
  // Consecutive reports of one batch's progress folded into one entry.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& [text, fraction] : statuses) {
      // The text up to " (" is the kind. A status without a count has no " (", so find gives npos
      // and the kind is the whole text. For example, "Actualizando mods (3/200)" becomes
      // "Actualizando mods (n/n)", and identical entries next to each other collapse into one.
      std::string kind = text.substr(0, text.find(" ("));
      if (kind != text) kind += " (n/n)";
      if (out.empty() || out.back() != kind) out.push_back(kind);
    }
    return out;
  }
  std::vector<std::string> request_paths() const {
    std::vector<std::string> out;
    for (const auto& r : world->requests()) out.push_back(r.path);
    return out;
  }
  // The command line the stand-in Java must have been given.
  std::string expected_log(const Account& account, const std::optional<Event>& event,
                           const fs::path& game_dir, std::uint32_t ram_mb) {
    // The expected arguments come from install_game over the same data folder and versions, called
    // after the run; its progress callback ignores everything.
    auto installed = game::install_game(data, "1.20.1", "0.16.13", [](auto&&...) {});
    EXPECT_TRUE(installed) << installed.error();
    auto args = game_arguments(*installed, account, event, data, game_dir, ram_mb,
                               path_text(*platform::executable_path()));
    EXPECT_TRUE(args) << args.error();
    return java_stub::expected_log(*args, game_dir);
  }
  // A finished run leaves the record not busy, launched and with no error.
  void expect_launched() {
    auto s = lock_state(shared);
    EXPECT_FALSE(s->busy);
    EXPECT_TRUE(s->launched);
    EXPECT_FALSE(s->error) << *s->error;
  }
};

TEST_F(PlayRun, AnOfflineRunInstallsEverythingAndStartsJava) {
  const Account player = account::Offline{"Vandrelle"};
  run(job(player));
  expect_launched();

  EXPECT_THAT(texts(), ElementsAre("Verificando cuenta...", "Buscando actualizaciones...",
                                   "Buscando versión...", "Descargando Minecraft...",
                                   "Descargando Minecraft (n/n)", "Verificando Java...",
                                   "Actualizando mods (n/n)", "Abriendo Minecraft..."));
  // The first status is shown at zero progress and the final report at full progress.
  EXPECT_EQ(statuses.front(), Status_("Verificando cuenta...", 0.0f));
  EXPECT_EQ(statuses.back(), Status_("Abriendo Minecraft...", 1.0f));  // the final report
  // The account and the optional mods each ask for the frame that shows them.
  EXPECT_EQ(account_seen, "Verificando cuenta...");
  EXPECT_EQ(mods_seen, "Buscando actualizaciones...");
  // The number of distinct counter texts equals the number of pack files, so every file got its
  // own report, the last n/n included.
  std::set<std::string> mod_reports;
  for (const auto& [text, fraction] : statuses)
    if (text.starts_with("Actualizando mods")) mod_reports.insert(text);
  EXPECT_EQ(mod_reports.size(), pack.game_files.size());
  EXPECT_TRUE(mod_reports.contains(
      format("Actualizando mods ({}/{})", pack.game_files.size(), pack.game_files.size())));

  const fs::path game_dir = data / "game";
  EXPECT_GE(pack.mods, 190u);
  for (const auto& [path, bytes] : pack.game_files)
    EXPECT_TRUE(slurp(game_dir / path) == *bytes) << path;
  // Optional mods listed as off are never written into the game folder.
  for (const std::string& path : pack.optional_off)
    EXPECT_FALSE(fs::exists(game_dir / path)) << path;
  // pack-state.json records one installed entry per pack file.
  auto state = pack::read_pack_state(slurp(data / "pack-state.json"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->installed.size(), pack.game_files.size());

  EXPECT_EQ(java_stub::wait_for_log(game_dir / "last-launch.log"),
            expected_log(player, std::nullopt, game_dir, 4096));
  auto s = lock_state(shared);
  EXPECT_EQ(s->signed_in, player);
  std::vector<std::string> listed;
  // Every optional mod the pack serves is posted to the record, in any order.
  for (const auto& [path, optional] : s->optional_mods) listed.push_back(path);
  EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(pack.optional));
}

// A player's folders with letters beyond ASCII (on Windows the install folder
// "C:\Juegos\Montaña Ñandú"): the choice saved in launcher.json, read back,
// installed into, the game started in it and its log written there, with the
// folder whole in every path of the command line.
TEST_F(PlayRun, FoldersBeyondAsciiServeTheWholeRun) {
  // APPDATA is pointed at a folder with non-ASCII letters, so the settings file is saved there and
  // read back. It is unset before the run, and data must come out as the chosen folder itself.
  platform::set_env_var("APPDATA", path_text(dir.root / path_from_utf8("Usuarios/Ñandú")));
  Settings chosen;
  chosen.install_dir = dir.root / "Juegos" / path_from_utf8("Montaña Ñandú");
  save_settings(chosen);
  data = data_dir(load_settings().install_dir);
  platform::set_env_var("APPDATA", std::nullopt);
  ASSERT_EQ(data, *chosen.install_dir);

  const Account player = account::Offline{"Vandrelle"};
  run(job(player));
  expect_launched();
  const fs::path game_dir = data / "game";
  const std::string log = java_stub::wait_for_log(game_dir / "last-launch.log");
  EXPECT_EQ(log, expected_log(player, std::nullopt, game_dir, 4096));
  // The libraries folder and the game folder appear whole in the logged command line.
  EXPECT_NE(log.find(path_text(data / "libraries")), std::string::npos) << log;
  EXPECT_NE(log.find(path_text(game_dir)), std::string::npos) << log;
  for (const auto& [path, bytes] : pack.game_files)
    EXPECT_TRUE(slurp(game_dir / path) == *bytes) << path;
}

TEST_F(PlayRun, ASecondRunFetchesOnlyThePackAndRuntimeDocuments) {
  run(job(account::Offline{"Vandrelle"}));
  expect_launched();
  // The first run's requests are dropped, so the second run's list stands alone.
  world->clear_requests();
  const auto state_before = pack::read_pack_state(slurp(data / "pack-state.json"));

  run(job(account::Offline{"Vandrelle"}));
  expect_launched();
  // With everything installed, the second run asks only for the two pack documents and the runtime
  // list and manifest, and it shows no download or mod-update counters.
  EXPECT_THAT(request_paths(), ElementsAre("/pack/pack.toml", "/pack/index.toml",
                                           game.runtime_list_path, game.runtime_manifest_path));
  EXPECT_THAT(texts(), ElementsAre("Verificando cuenta...", "Buscando actualizaciones...",
                                   "Buscando versión...", "Descargando Minecraft...",
                                   "Verificando Java...", "Abriendo Minecraft..."));
  // A run with nothing to change leaves the pack state as it was.
  EXPECT_EQ(pack::read_pack_state(slurp(data / "pack-state.json")), state_before);
}

TEST_F(PlayRun, AMicrosoftAccountIsRenewedWithin600SecondsAndPostedEveryRun) {
  struct Case {
    std::int64_t expires_in;
    bool renewed;
  };
  // An expiry 300 seconds away is within the 600-second window and forces renewal; one 3600
  // seconds away is not.
  for (const Case c : {Case{300, true}, Case{3600, false}}) {
    SCOPED_TRACE(c.expires_in);
    world->clear_requests();
    const Account saved = account::Microsoft{"Corvinder", "069a79f444e94726a5befca90e38aaf5",
                                             "an-old-minecraft-token", auth.microsoft_refresh,
                                             auth::unix_now() + c.expires_in};
    run(job(saved));
    expect_launched();

    std::optional<Account> posted = lock_state(shared)->signed_in;
    ASSERT_TRUE(posted);
    const auto& m = std::get<account::Microsoft>(*posted);
    const auto paths = world::auth_paths(*world);
    const std::vector<std::string> chain = {paths.token, paths.xbox_user, paths.xsts,
                                            paths.minecraft_login, paths.minecraft_profile};
    const auto requests = request_paths();
    // The first requests, at most five, are compared with the full sign-in chain; min keeps the
    // slice within a shorter request list.
    std::vector<std::string> sign_in(requests.begin(),
                                     requests.begin() + std::min(requests.size(), chain.size()));
    if (c.renewed) {
      EXPECT_EQ(sign_in, chain);
      EXPECT_EQ(m.access_token, auth.minecraft_token);
      EXPECT_EQ(m.refresh_token, auth.renewed_refresh);
      // The renewed expiry must be at least 86400 seconds ahead, less a 60-second margin.
      EXPECT_GE(m.expires_at, auth::unix_now() + 86400 - 60);
    } else {
      EXPECT_NE(sign_in, chain);
      // Without renewal, the saved account is posted unchanged.
      EXPECT_EQ(*posted, saved);
    }
    const fs::path game_dir = data / "game";
    EXPECT_EQ(java_stub::wait_for_log(game_dir / "last-launch.log"),
              expected_log(*posted, std::nullopt, game_dir, 4096));
  }
}

TEST_F(PlayRun, ASavedEventPlaysInItsOwnFolderWithItsMemoryAndServer) {
  // An event pack with one mod metafile and one config file is served under /ev/fiesta/, along
  // with the mod's jar at the URL and SHA-1 of its contents that the metafile names.
  world::serve_pack_files(
      *world,
      world::build_pack(
          {{"mods/fiesta.pw.toml",
            world::metafile_toml({.name = "Fiesta",
                                  .filename = "fiesta-1.0.jar",
                                  .url = world->url("/ev/jars/fiesta-1.0.jar"),
                                  .hash = net::hex_digest(net::HashKind::Sha1, "fiesta")}),
            true},
           {"config/fiesta.json", "{}"}}),
      "/ev/fiesta/");
  world->file("/ev/jars/fiesta-1.0.jar", "fiesta");
  // The event asks for 6144 MB and names a server, and its pack points at the pack served above.
  Event event{"fiesta-1", "Fiesta", {}, {}, 6144, "mc.example.net:25570", {}};
  event.pack.url = world->url("/ev/fiesta/pack.toml");
  // Only FIESTA-2025 redeems, and it redeems to this event.
  world::serve_redeem(*world, {{"FIESTA-2025", world::event_reply(event)}});

  const Account player = account::Offline{"Vandrelle"};
  run(job(player, "FIESTA-2025"));
  expect_launched();

  EXPECT_THAT(texts(), ::testing::Contains("Verificando código del evento..."));
  // The event plays in events/<id>, with its own game folder and pack state.
  const fs::path play_folder = data / "events" / "fiesta-1";
  const fs::path game_dir = play_folder / "game";
  EXPECT_EQ(slurp(game_dir / "mods/fiesta-1.0.jar"), "fiesta");
  EXPECT_EQ(slurp(game_dir / "config/fiesta.json"), "{}");
  std::vector<std::string> in_play_folder, in_data;
  for (const auto& e : fs::directory_iterator(play_folder))
    in_play_folder.push_back(path_text(e.path().filename()));
  for (const auto& e : fs::directory_iterator(data))
    in_data.push_back(path_text(e.path().filename()));
  EXPECT_THAT(in_play_folder, ::testing::UnorderedElementsAre("game", "pack-state.json"));
  // The data folder holds only the shared game files and the events folder; no game folder or pack
  // state is made at its top level.
  EXPECT_THAT(in_data, ::testing::UnorderedElementsAre("versions", "libraries", "assets", "runtime",
                                                       "natives", "events"));
  EXPECT_EQ(java_stub::wait_for_log(game_dir / "last-launch.log"),
            expected_log(player, event, game_dir, 4096));
  // The event's 6144 replaces the job's 4096 as the maximum heap, and the server goes to the
  // quick-play argument.
  EXPECT_THAT(slurp(game_dir / "last-launch.log"), ::testing::HasSubstr("-Xmx6144M\n-Xms2048M\n"));
  EXPECT_THAT(slurp(game_dir / "last-launch.log"),
              ::testing::HasSubstr("--quickPlayMultiplayer\nmc.example.net:25570\n"));
  EXPECT_FALSE(lock_state(shared)->event) << "a play run never shows the event";
}

TEST_F(PlayRun, ARefusedSavedCodeEndsTheRunAndTouchesNothing) {
  // The redeem service knows no codes, so any code is refused.
  world::serve_redeem(*world, {});
  const Account player = account::Offline{"Vandrelle"};
  run(job(player, "CADUCADO"));

  auto s = lock_state(shared);
  EXPECT_FALSE(s->busy);
  EXPECT_FALSE(s->launched);
  EXPECT_EQ(s->error, "Código no válido.");
  EXPECT_EQ(s->signed_in, player);
  EXPECT_THAT(statuses, ElementsAre(Status_("Verificando cuenta...", 0.0f),
                                    Status_("Verificando cuenta...", 0.0f),  // the account
                                    Status_("Verificando código del evento...", 0.0f),
                                    Status_("Verificando código del evento...", 0.0f)));
  // The run stops after the redeem request: no pack, game or runtime document is fetched.
  EXPECT_THAT(request_paths(), ElementsAre(world::redeem_path()));
  // Not even the data folder is created.
  EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace corvind::play
