/*
 * Tests FileLock within one process. try_lock_file reports Taken, Held or Failed and leaves the
 * handle empty when it does not take the lock. A lock follows its handle through moves,
 * unlock_file and destruction.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/testing/temp_dir.h"
#include "platform/platform.h"

namespace corvind::platform {
namespace {

using corvind::testing::TempDir;

TEST(FileLock, OneHolderAtATimeUntilItIsReleased) {
  TempDir dir("lock");
  const auto path = dir.root / "update.lock";
  std::string error;
  FileLock first, second;
  ASSERT_EQ(try_lock_file(path, first, &error), LockOutcome::Taken) << error;
  EXPECT_EQ(try_lock_file(path, second, &error), LockOutcome::Held);
  EXPECT_EQ(second.handle, kNoHandle);

  FileLock moved = std::move(first);  // the lock goes with its handle
  EXPECT_EQ(try_lock_file(path, second, &error), LockOutcome::Held);
  unlock_file(moved);
  ASSERT_EQ(try_lock_file(path, second, &error), LockOutcome::Taken) << error;
  { FileLock gone = std::move(second); }
  ASSERT_EQ(try_lock_file(path, first, &error), LockOutcome::Taken) << error;
  // Releasing leaves the lock file in place.
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(FileLock, AFileThatCannotBeOpenedFailsWithTheSystemsText) {
  TempDir dir("lock");
  FileLock lock;
  std::string error;
  // The missing parent folder is not created, so opening fails.
  EXPECT_EQ(try_lock_file(dir.root / "missing" / "update.lock", lock, &error), LockOutcome::Failed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(lock.handle, kNoHandle);
}

}  // namespace
}  // namespace corvind::platform
