// A folder where the launcher expects a file must read as "no file" (defaults,
// an empty cache, a document fetched again), never end the process; so must a
// FIFO, which a plain read would wait on until a writer came, for ever.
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

TEST_F(UnreadableFiles, AFolderOrAFifoInPlaceOfAFileCountsAsNoFile) {
  const std::string mc = game.mc;
  const fs::path versions = install_root / "versions";
  const fs::path asset_index = install_root / "assets" / "indexes" /
                               (game.version["assetIndex"]["id"].get<std::string>() + ".json");
  const auto install = [&] {
    auto r = game::install_game(install_root, mc, game.loader, [](const std::string&, float) {});
    return r ? std::string("installed") : r.error();
  };
  // A FIFO is replaced like any file once the document is fetched again.
  const struct {
    const char* file;
    fs::path path;
    std::function<std::string()> read;
    std::function<std::string()> with_folder;
    std::string with_fifo;
  } cases[] = {
      {"launcher.json", dir.root / "CorvindLauncher" / "launcher.json",
       [] { return load_settings() == Settings{} ? "defaults" : "a record"; },
       [] { return "defaults"; }, "defaults"},
      {"pack-state.json", dir.root / "play" / "pack-state.json",
       [&] {
         auto r =
             pack::resolve_pack(pack::default_pack_source(), dir.root / "play" / "pack-state.json");
         return r ? format("resolved {} entries", r->entries.size()) : r.error();
       },
       [] { return "resolved 1 entries"; }, "resolved 1 entries"},
      {"version document", versions / mc / (mc + ".json"), install,
       [&] { return write_error(versions / mc / (mc + ".json")); }, "installed"},
      {"Fabric profile", versions / format("fabric-{}-{}.json", mc, game.loader), install,
       [&] { return write_error(versions / format("fabric-{}-{}.json", mc, game.loader)); },
       "installed"},
      {"asset index", asset_index, install, [&] { return write_error(asset_index); }, "installed"},
  };
  const auto clean = [&] {
    fs::remove_all(dir.root / "CorvindLauncher");
    fs::remove_all(dir.root / "play");
    fs::remove_all(install_root);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    clean();
    fs::create_directories(c.path / "inside");  // not empty, so nothing may replace it
    EXPECT_EQ(c.read(), c.with_folder());
    EXPECT_TRUE(fs::is_directory(c.path / "inside"));
    if (platform::is_windows()) continue;  // no FIFOs there
    clean();
    fs::create_directories(c.path.parent_path());
    std::string error;
    const auto made = platform::run_capture("/usr/bin/mkfifo", {path_text(c.path)}, &error);
    ASSERT_TRUE(made && made->exit_code == 0) << error;
    ASSERT_EQ(fs::status(c.path).type(), fs::file_type::fifo);
    EXPECT_EQ(c.read(), c.with_fifo);
  }
  // Without them, the same installation goes through.
  clean();
  EXPECT_EQ(install(), "installed");
}

TEST_F(UnreadableFiles, WhatTheEndpointsVariableNamesIsNamedInTheError) {
  const fs::path folder = dir.root / "endpoints.json";
  fs::create_directories(folder);
  // A device reads as nothing at all, or without end: not a file either.
  const fs::path device = platform::is_windows() ? "NUL" : "/dev/null";
  const std::pair<fs::path, std::string> cases[] = {
      {folder, "Is a directory"},
      {device, "Not a regular file"},
  };
  for (const auto& [path, description] : cases) {
    platform::set_env_var("CORVIND_ENDPOINTS", path_text(path));
    const Status s = init_endpoints_from_environment();
    platform::set_env_var("CORVIND_ENDPOINTS", std::nullopt);
    ASSERT_FALSE(s) << path;
    EXPECT_EQ(s.error(), format("CORVIND_ENDPOINTS: {}: {}", path_text(path), description));
  }
}

}  // namespace
}  // namespace corvind
