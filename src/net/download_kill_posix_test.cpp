// A batch killed midway, in a child process started and killed with POSIX
// calls, so this file is built on POSIX systems only; what it guards (nothing
// reaches a final name before it is whole) is the same code on Windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "net/atomic_file.h"
#include "net/download.h"
#include "world/world.h"

// The child's environment is built from this array: every variable of the parent process, then the
// two CORVIND_KILL_ variables appended after it.
extern char** environ;

namespace corvind::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The client's retry waits return at once, so a send that fails before a status is tried again
// with no delay inside the child.
std::shared_ptr<Client> never_sleeping_client() {
  ClientSettings settings;
  settings.sleep = [](std::chrono::milliseconds) {};
  return make_client(settings);
}

// The batch that the test below kills: a stalling file first, then files that
// complete. Run only as that test's child process.
std::vector<DownloadJob> kill_jobs(const std::string& base, const fs::path& root) {
  // Twenty-one jobs. Index 0 is the 4 MiB file that stalls; indices 1 to 20 are 64 KiB files. Each
  // job's SHA-1 comes from generated_bytes with the same size and seed the parent gives the world,
  // so the hashes match what is served.
  std::vector<DownloadJob> jobs;
  for (int i = 0; i <= 20; ++i) {
    DownloadJob job;
    job.url = base + (i == 0 ? std::string("/kill/stall") : format("/kill/{}", i));
    job.path = root / "objects" / format("{}", i);
    job.hash = hex_digest(HashKind::Sha1, *world::generated_bytes(i == 0 ? 4 << 20 : 65536, i));
    jobs.push_back(job);
  }
  return jobs;
}

// The DISABLED_ prefix keeps this test out of normal runs. Only the spawned child runs it, through
// --gtest_also_run_disabled_tests. Without both environment variables it returns at once, and its
// result is never checked.
TEST(DownloadKilled, DISABLED_ChildBatch) {
  const char* base = std::getenv("CORVIND_KILL_BASE");
  const char* root = std::getenv("CORVIND_KILL_DIR");
  if (!base || !root) return;
  const ProgressFn none;
  (void)download_all(*never_sleeping_client(), kill_jobs(base, root), none);
}

// The parent serves the batch, runs it in a child process and kills that child with SIGKILL
// midway. It then checks that every file left under a final name is a whole job file with the
// right SHA-1.
TEST(DownloadKilled, LeavesNoPartialFileUnderAFinalName) {
  auto world = world::World::start();
  ASSERT_TRUE(world);
  testing::TempDir dir{"download"};
  for (int i = 1; i <= 20; ++i)
    world->file(format("/kill/{}", i), world::generated_bytes(65536, i));
  world::Reply stall;
  stall.shared_body = world::generated_bytes(4 << 20, 0);
  // The world sends the first 1 MiB of the 4 MiB body and then goes silent, so the stalled job's
  // part file gets bytes but never completes.
  stall.stall_after = 1 << 20;
  world->script("/kill/stall", {stall});

  const std::string base_env = "CORVIND_KILL_BASE=" + world->url();
  const std::string dir_env = "CORVIND_KILL_DIR=" + dir.root.string();
  std::vector<char*> env;
  // The environ entries are only pointed to, not copied. base_env and dir_env must outlive the
  // posix_spawn call, and they do, because they are locals of this test.
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(base_env.c_str()));
  env.push_back(const_cast<char*>(dir_env.c_str()));
  env.push_back(nullptr);
  // The child is this same test binary, started again through /proc/self/exe and filtered down to
  // the one disabled test.
  std::string self = "/proc/self/exe", filter = "--gtest_filter=DownloadKilled.DISABLED_ChildBatch",
              disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Descriptors 1 and 2 are opened on /dev/null in the child, so the child's gtest output does not
  // mix into the parent's.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);
  ASSERT_GT(child, 0);
  // If an ASSERT below returns early, this guard kills the child and reaps it. It does nothing
  // once pid is set to -1 after the explicit wait.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  } reaper{child};

  // Kill once the small files are done and the stalled one is half on disk.
  const std::vector<DownloadJob> jobs = kill_jobs(world->url(), dir.root);
  // The test watches the stalled job's part file, not its final name, because the final name must
  // never appear.
  const fs::path stalled = part_path(jobs[0].path);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  auto midway = [&] {
    std::error_code ec;
    // A missing part file (an error) or an empty one does not count as midway yet.
    if (fs::file_size(stalled, ec) == 0 || ec) return false;
    return std::all_of(jobs.begin() + 1, jobs.end(),
                       [](const DownloadJob& j) { return fs::exists(j.path); });
  };
  while (!midway() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // The loop also stops at the 60-second deadline, so the condition is checked once more here to
  // tell success from a time-out.
  ASSERT_TRUE(midway()) << "the child batch never got halfway";
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child is already reaped, so the guard must not kill or wait on a pid that could now belong
  // to another process.
  reaper.pid = -1;
  EXPECT_TRUE(WIFSIGNALED(status));

  // The stalled file got 1 MiB of its 4 MiB, so it must not exist under its final name.
  EXPECT_FALSE(fs::exists(jobs[0].path));
  // Part files are skipped. Every other regular file must be one of the jobs' final paths, and its
  // SHA-1 must match that job's hash.
  for (const auto& entry : fs::recursive_directory_iterator(dir.root)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".part") continue;
    const auto job = std::find_if(jobs.begin(), jobs.end(),
                                  [&](const DownloadJob& j) { return j.path == entry.path(); });
    ASSERT_NE(job, jobs.end()) << entry.path();
    EXPECT_TRUE(
        digest_matches(hex_digest(HashKind::Sha1, testing::slurp(entry.path())), *job->hash))
        << entry.path();
  }
}

}  // namespace
}  // namespace corvind::net
