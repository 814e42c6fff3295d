// The lock as other processes see it: flock(1) tries it from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A holder that ends without letting go (it crashed, say) after starting a
// child (a game, while the update was downloading): the lock must end with it.
TEST(FileLockPosix, OtherProcessesSeeItHeldAndAChildOfTheHolderDoesNotKeepIt) {
  TempDir dir("lock");
  const auto path = dir.root / "update.lock";
  std::string error;
  {
    FileLock lock;
    ASSERT_EQ(try_lock_file(path, lock, &error), LockOutcome::Taken) << error;
    EXPECT_EQ(try_from_outside(path), 7);
  }
  EXPECT_EQ(try_from_outside(path), 0);

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FileLock lock;
    pid_t child = 0;
    char sleep_name[] = "sleep", seconds[] = "30";
    char* argv[] = {sleep_name, seconds, nullptr};
    if (try_lock_file(path, lock, nullptr) != LockOutcome::Taken ||
        posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ) != 0)
      ::_exit(1);
    (void)!::write(pipe_fds[1], &child, sizeof child);
    ::_exit(0);  // no destructor runs: the lock is not released by hand
  }
  ::close(pipe_fds[1]);
  int status = 0;
  ::waitpid(holder, &status, 0);
  pid_t child = 0;
  const bool started = ::read(pipe_fds[0], &child, sizeof child) == sizeof child;
  ::close(pipe_fds[0]);
  ASSERT_TRUE(started && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(try_from_outside(path), 0) << "the holder's child kept the lock";
  ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace corvind::platform
