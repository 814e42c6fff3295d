// The self-update of a real program: a copy of update_probe runs the start-up
// work, the world publishes update_published, and the copy must end up
// replaced by it and restarted with exactly its own arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "platform/platform.h"
#include "world/launcher_world.h"
#include "world/scoped_world.h"

namespace corvind {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_file;
using corvind::testing::slurp;

const std::vector<std::string> kArguments = {"--autoplay", "two words",     "",         "ñandú",
                                             "--q=\"x\"",  "back\\slash\\", "tab\there"};

struct SelfUpdate : ::testing::Test {
  world::ScopedWorld world;
  corvind::testing::TempDir dir{"update"};
  fs::path program = dir.root / "Program Files" / "Corvind" /
                     (platform::is_windows() ? "CorvindLauncher.exe" : "corvind-launcher");
  fs::path appdata = dir.root / "AppData";
  fs::path record = dir.root / "started.json";
  std::string old_program = slurp(CORVIND_UPDATE_PROBE);
  std::string published = slurp(CORVIND_UPDATE_PUBLISHED);

  void SetUp() override {
    ASSERT_TRUE(world);
    ASSERT_FALSE(old_program.empty());
    ASSERT_FALSE(published.empty());
    put_file(program, old_program);
    fs::permissions(program, static_cast<fs::perms>(0755));
    put_file(dir.root / "endpoints.json", world::endpoints_json(world->endpoints()));
    platform::set_env_var("CORVIND_ENDPOINTS", path_text(dir.root / "endpoints.json"));
    platform::set_env_var("CORVIND_PROBE_RECORD", path_text(record));
    platform::set_env_var("APPDATA", path_text(appdata));
    platform::set_env_var("CORVIND_SHOT", std::nullopt);
  }
  void TearDown() override {
    platform::set_env_var("CORVIND_ENDPOINTS", std::nullopt);
    platform::set_env_var("CORVIND_PROBE_RECORD", std::nullopt);
    platform::set_env_var("APPDATA", std::nullopt);
  }

  platform::Captured run() {
    std::string why;
    auto ran = platform::run_capture(program, kArguments, &why);
    EXPECT_TRUE(ran) << why;
    return ran.value_or(platform::Captured{});
  }
  // The restarted program is not waited for by anyone: poll for its record.
  nlohmann::json started() const {
    for (int i = 0; i < 3000 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return nlohmann::json::parse(slurp(record), nullptr, false);
  }
  fs::path update_file() const { return appdata / "CorvindLauncher" / "launcher-update.tmp"; }
  static std::vector<fs::path> files_beside(const fs::path& file) {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      names.push_back(e.path().filename());
    return names;
  }
};

// Older, newer and differently written versions alike are installed.
TEST_F(SelfUpdate, TheNewProgramReplacesTheOldAndStartsWithTheSameArguments) {
  for (const std::string version : {"0.0.5", "0.0.3", "0.0.4 "}) {
    SCOPED_TRACE(version);
    put_file(program, old_program);
    fs::remove(record);
    world->clear_requests();
    const world::Release release = world::serve_release(*world, version, published);

    const platform::Captured ran = run();
    EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out, "");
    nlohmann::json want = nlohmann::json::array({path_text(program)});
    for (const std::string& arg : kArguments) want.push_back(arg);
    EXPECT_EQ(started(), want);
    EXPECT_TRUE(slurp(program) == published) << "the program was not replaced";
    if (!platform::is_windows()) {
      EXPECT_EQ(fs::status(program).permissions(), static_cast<fs::perms>(0755));
    }
    // The new program cleared away what the replacement left (on Windows the
    // old file, moved aside while it ran) before it recorded its start.
    EXPECT_THAT(files_beside(program), ::testing::ElementsAre(program.filename()));
    EXPECT_FALSE(fs::exists(update_file()));
    std::vector<std::string> paths;
    for (const auto& r : world->requests()) paths.push_back(r.path);
    EXPECT_THAT(paths, ::testing::ElementsAre(std::string(world::kLatestPath),
                                              release.url.substr(world->url().size())));
  }
}

TEST_F(SelfUpdate, ACorruptDownloadLeavesTheProgramAndShowsWhy) {
  world::Release release = world::serve_release(*world, "0.0.5", published);
  for (char& c : release.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  world->file(std::string(world::kLatestPath), world::latest_json(release));

  const platform::Captured ran = run();
  EXPECT_EQ(ran.exit_code, 3) << ran.err;
  EXPECT_EQ(ran.out, "No se pudo actualizar el launcher: descarga corrupta (sha256 no coincide)\n");
  EXPECT_TRUE(slurp(program) == old_program) << "the program was changed";
  EXPECT_FALSE(fs::exists(update_file()));
  EXPECT_FALSE(fs::exists(record));
}

// A folder in the way of one step makes the replacement fail for real. On
// POSIX the per-user folder on another file system makes the replacement copy
// the new file beside the program first, and the folder takes that copy's
// place; on Windows it takes the side name the running file moves to.
TEST_F(SelfUpdate, AFailedReplacementLeavesTheRunningProgramWhole) {
  fs::path shm;
  fs::path in_the_way = program;
  if (platform::is_windows()) {
    in_the_way += ".old";
  } else {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system at /dev/shm";
    shm = fs::path("/dev/shm") / dir.root.filename();
    appdata = shm / "AppData";
    platform::set_env_var("APPDATA", path_text(appdata));
    in_the_way += ".new";
  }
  put_file(in_the_way / "in-the-way", "x");
  world::serve_release(*world, "0.0.5", published);

  const platform::Captured ran = run();
  EXPECT_EQ(ran.exit_code, 3) << ran.err;
  EXPECT_THAT(ran.out, ::testing::StartsWith("No se pudo actualizar el launcher: "));
  EXPECT_TRUE(slurp(program) == old_program) << "the program was changed";
  EXPECT_FALSE(fs::exists(update_file()));
  EXPECT_FALSE(fs::exists(record));
  if (!shm.empty()) fs::remove_all(shm);
}

}  // namespace
}  // namespace corvind
