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
#include "play/startup.h"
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
  fs::path user_folder() const { return appdata / "CorvindLauncher"; }
  fs::path update_file() const { return user_folder() / "launcher-update.tmp"; }
  // What an attempt may leave in the per-user folder: the lock, nothing else.
  void expect_no_update_files() const {
    EXPECT_FALSE(fs::exists(update_file()));
    EXPECT_FALSE(fs::exists(update_file().string() + ".part"));
    if (fs::is_directory(user_folder())) {
      EXPECT_THAT(files_beside(user_folder() / "x"),
                  ::testing::IsSubsetOf({fs::path("launcher-update.lock")}));
    }
  }
  nlohmann::json own_start() const {
    nlohmann::json want = nlohmann::json::array({path_text(program)});
    for (const std::string& arg : kArguments) want.push_back(arg);
    return want;
  }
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
    EXPECT_EQ(started(), own_start());
    EXPECT_TRUE(slurp(program) == published) << "the program was not replaced";
    if (!platform::is_windows()) {
      EXPECT_EQ(fs::status(program).permissions(), static_cast<fs::perms>(0755));
    }
    // The new program cleared away what the replacement left (on Windows the
    // old file, moved aside while it ran) before it recorded its start.
    EXPECT_THAT(files_beside(program), ::testing::ElementsAre(program.filename()));
    expect_no_update_files();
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
  expect_no_update_files();
  EXPECT_FALSE(fs::exists(record));
}

// The new program streams to disk under a bound of its own: an answer that
// announces more, or that goes on past it without announcing a length (the
// world stops 1 MiB later), is refused with the bound named, and nothing of it
// stays behind.
TEST_F(SelfUpdate, AnExecutableOverItsBoundIsRefused) {
  const world::Release release = world::serve_release(*world, "0.0.5", published);
  const std::string path = release.url.substr(world->url().size());
  world::Reply announced = world::text_reply(200, "M");
  announced.headers = {{"Content-Length", std::to_string(play::kExecutableLimit + 1)},
                       {"Connection", "close"}};
  world::Reply endless = world::text_reply(200, "");
  endless.chunked_filler = play::kExecutableLimit + (1u << 20);
  for (const world::Reply& reply : {announced, endless}) {
    world->script(path, {reply});
    const platform::Captured ran = run();
    EXPECT_EQ(ran.exit_code, 3) << ran.err;
    // One line on screen, cut where the address makes it too long.
    EXPECT_EQ(ran.out, one_line(format("No se pudo actualizar el launcher: response too big: the "
                                       "body from url ({}) is larger than {} bytes",
                                       release.url, play::kExecutableLimit)) +
                           "\n");
    EXPECT_TRUE(slurp(program) == old_program) << "the program was changed";
    expect_no_update_files();
    EXPECT_FALSE(fs::exists(record));
  }
}

// Two launchers of one installation started together while an update is
// published: the update is downloaded once, the program ends up the published
// one, and each launcher either restarted into it or went on as it was (with
// no failure shown), in every round.
TEST_F(SelfUpdate, TwoLaunchersStartedTogetherInstallTheUpdateOnce) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(format("round {}", round));
    // The program the last round restarted may still be ending, and a running
    // program's file cannot be written over: the old program takes the name
    // by a rename, tried again until that program has gone.
    const fs::path next = dir.root / "program.next";
    put_file(next, old_program);
    fs::permissions(next, static_cast<fs::perms>(0755));
    std::error_code renamed;
    for (int i = 0; i < 3000; ++i) {
      fs::rename(next, program, renamed);
      if (!renamed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(renamed) << renamed.message();
    ASSERT_TRUE(slurp(program) == old_program);
    fs::remove_all(user_folder());
    world->clear_requests();
    const world::Release release = world::serve_release(*world, "0.0.5", published);

    struct Launcher {
      fs::path record, log;
      platform::OutputFile out;
    };
    Launcher launchers[2];
    for (int i = 0; i < 2; ++i) {
      Launcher& l = launchers[i];
      l.record = dir.root / format("started-{}-{}.json", round, i);
      l.log = dir.root / format("launcher-{}-{}.log", round, i);
      std::string error;
      ASSERT_TRUE(platform::open_output(l.log, l.out, &error)) << error;
      ASSERT_TRUE(platform::duplicate_output(l.out, &error)) << error;
      // Each launcher, and the program it restarts, records its start apart.
      platform::set_env_var("CORVIND_PROBE_RECORD", path_text(l.record));
      ASSERT_TRUE(platform::start_detached(program, kArguments, dir.root, l.out, &error)) << error;
    }
    // Nobody waits for them: a launcher is done once its restart recorded its
    // start or once it printed its status line and ended.
    int restarted = 0;
    for (const Launcher& l : launchers) {
      for (int i = 0;
           i < 3000 && !fs::exists(l.record) && slurp(l.log).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (fs::exists(l.record)) {
        ++restarted;
        EXPECT_EQ(nlohmann::json::parse(slurp(l.record), nullptr, false), own_start());
        EXPECT_EQ(slurp(l.log), "");
      } else {
        EXPECT_EQ(slurp(l.log), "\n") << "a launcher that did not restart showed a status";
      }
    }
    EXPECT_GE(restarted, 1);
    EXPECT_TRUE(slurp(program) == published) << "the program was not replaced";
    EXPECT_EQ(world->count(release.url.substr(world->url().size())), 1u);
    EXPECT_THAT(files_beside(program), ::testing::ElementsAre(program.filename()));
    expect_no_update_files();
  }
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
  expect_no_update_files();
  EXPECT_FALSE(fs::exists(record));
  if (!shm.empty()) fs::remove_all(shm);
}

}  // namespace
}  // namespace corvind
