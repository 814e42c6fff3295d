// The self-update of a real program: a copy of update_probe runs the start-up
// work, the world publishes update_published, and the copy must end up
// replaced by it and restarted with exactly its own arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/testing/temp_dir.h"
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
  fs::path program = dir.root / "Program Files" / "Corvind" / "corvind-launcher";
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
    setenv("CORVIND_ENDPOINTS", (dir.root / "endpoints.json").c_str(), 1);
    setenv("CORVIND_PROBE_RECORD", record.c_str(), 1);
    setenv("APPDATA", appdata.c_str(), 1);
    unsetenv("CORVIND_SHOT");
  }
  void TearDown() override {
    unsetenv("CORVIND_ENDPOINTS");
    unsetenv("CORVIND_PROBE_RECORD");
    unsetenv("APPDATA");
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
    nlohmann::json want = nlohmann::json::array({program.string()});
    for (const std::string& arg : kArguments) want.push_back(arg);
    EXPECT_EQ(started(), want);
    EXPECT_TRUE(slurp(program) == published) << "the program was not replaced";
    struct stat st {};
    ASSERT_EQ(stat(program.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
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

// The per-user folder on another file system makes the replacement copy the
// new file beside the program first; a folder in that copy's place makes it
// fail for real.
TEST_F(SelfUpdate, AFailedReplacementLeavesTheRunningProgramWhole) {
  const fs::path shm = fs::path("/dev/shm") / dir.root.filename();
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system at /dev/shm";
  appdata = shm / "AppData";
  setenv("APPDATA", appdata.c_str(), 1);
  put_file(program.string() + ".new/in-the-way", "x");
  world::serve_release(*world, "0.0.5", published);

  const platform::Captured ran = run();
  EXPECT_EQ(ran.exit_code, 3) << ran.err;
  EXPECT_THAT(ran.out, ::testing::StartsWith("No se pudo actualizar el launcher: "));
  EXPECT_TRUE(slurp(program) == old_program) << "the program was changed";
  EXPECT_FALSE(fs::exists(update_file()));
  EXPECT_FALSE(fs::exists(record));
  fs::remove_all(shm);
}

}  // namespace
}  // namespace corvind
