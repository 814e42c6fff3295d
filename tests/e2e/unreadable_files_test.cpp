// A folder where the launcher expects a file must read as "no file" (defaults,
// an empty cache, a document fetched again), never end the process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "core/atomic_file.h"
#include "core/endpoints.h"
#include "core/settings.h"
#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "game/install.h"
#include "pack/resolve.h"
#include "platform/platform.h"
#include "world/game_world.h"
#include "world/pack_world.h"
#include "world/scoped_world.h"

namespace corvind {
namespace {

namespace fs = std::filesystem;

struct UnreadableFiles : ::testing::Test {
  world::ScopedWorld world;
  world::ServedGame game;
  testing::TempDir dir{"unreadable"};
  fs::path install_root = dir.root / "install";

  void SetUp() override {
    ASSERT_TRUE(world);
    auto served = world::serve_game(*world);
    ASSERT_TRUE(served) << served.error();
    game = std::move(*served);
    world::serve_pack_files(
        *world,
        world::build_pack(
            {{"mods/a.pw.toml",
              world::metafile_toml({.name = "A", .filename = "a.jar", .url = "u"}), true}}));
    platform::set_env_var("APPDATA", path_text(dir.root));
  }
  void TearDown() override { platform::set_env_var("APPDATA", std::nullopt); }

  // What writing over the folder gives: an installation that fetched the
  // document again ends with this text, as it does for any failed cache write.
  static std::string write_error(const fs::path& folder) {
    auto written = write_atomic(folder, "{}");
    return written ? "written" : written.error();
  }
};

TEST_F(UnreadableFiles, AFolderInPlaceOfAFileCountsAsNoFile) {
  const std::string mc = game.mc;
  const fs::path versions = install_root / "versions";
  const fs::path asset_index = install_root / "assets" / "indexes" /
                               (game.version["assetIndex"]["id"].get<std::string>() + ".json");
  const auto install = [&] {
    auto r = game::install_game(install_root, mc, game.loader, [](const std::string&, float) {});
    return r ? std::string("installed") : r.error();
  };
  const struct {
    const char* file;
    fs::path folder;
    std::function<std::string()> read;
    std::function<std::string()> expected;
  } cases[] = {
      {"launcher.json", dir.root / "CorvindLauncher" / "launcher.json",
       [] { return load_settings() == Settings{} ? "defaults" : "a record"; },
       [] { return "defaults"; }},
      {"pack-state.json", dir.root / "play" / "pack-state.json",
       [&] {
         auto r =
             pack::resolve_pack(pack::default_pack_source(), dir.root / "play" / "pack-state.json");
         return r ? format("resolved {} entries", r->entries.size()) : r.error();
       },
       [] { return "resolved 1 entries"; }},
      {"version document", versions / mc / (mc + ".json"), install,
       [&] { return write_error(versions / mc / (mc + ".json")); }},
      {"Fabric profile", versions / format("fabric-{}-{}.json", mc, game.loader), install,
       [&] { return write_error(versions / format("fabric-{}-{}.json", mc, game.loader)); }},
      {"asset index", asset_index, install, [&] { return write_error(asset_index); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(dir.root / "CorvindLauncher");
    fs::remove_all(dir.root / "play");
    fs::remove_all(install_root);
    fs::create_directories(c.folder / "inside");  // not empty, so nothing may replace it
    EXPECT_EQ(c.read(), c.expected());
    EXPECT_TRUE(fs::is_directory(c.folder / "inside"));
  }
  // Without the folders, the same installation goes through.
  fs::remove_all(install_root);
  EXPECT_EQ(install(), "installed");
}

TEST_F(UnreadableFiles, AFolderNamedByTheEndpointsVariableIsNamedInTheError) {
  const fs::path folder = dir.root / "endpoints.json";
  fs::create_directories(folder);
  platform::set_env_var("CORVIND_ENDPOINTS", path_text(folder));
  const Status s = init_endpoints_from_environment();
  platform::set_env_var("CORVIND_ENDPOINTS", std::nullopt);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), format("CORVIND_ENDPOINTS: {}: Is a directory", folder.string()));
}

}  // namespace
}  // namespace corvind
