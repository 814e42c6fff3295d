// The lock as other processes see it: flock(1) tries it from outside, and a
// child started while it was held (as the restarted launcher is) must not
// keep it once this process lets go.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "core/testing/temp_dir.h"
#include "platform/platform.h"

extern char** environ;

namespace corvind::platform {
namespace {

using corvind::testing::TempDir;

// flock(1) exits 7 when the lock is held elsewhere, 0 when it got it.
int try_from_outside(const std::filesystem::path& path) {
  std::string error;
  auto ran = run_capture("/usr/bin/flock", {"-n", "-E", "7", path.string(), "true"}, &error);
  EXPECT_TRUE(ran) << error;
  return ran ? ran->exit_code : -1;
}

TEST(FileLockPosix, OtherProcessesSeeItHeldAndAChildStartedMeanwhileDoesNotKeepIt) {
  TempDir dir("lock");
  const auto path = dir.root / "update.lock";
  std::string error;
  FileLock lock;
  ASSERT_EQ(try_lock_file(path, lock, &error), LockOutcome::Taken) << error;
  EXPECT_EQ(try_from_outside(path), 7);

  char sleep_name[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep_name, seconds, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  unlock_file(lock);
  EXPECT_EQ(try_from_outside(path), 0) << "the child inherited the lock";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace corvind::platform
