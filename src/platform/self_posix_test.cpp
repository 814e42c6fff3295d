/*
 * Tests replace_executable on POSIX. The replacement may lie on the target's own file system or on
 * another one, and either way it must take the target's name and permission bits. A failed
 * replacement must leave the target's bytes and mode untouched, with no ".new" file left behind.
 * Cases on /dev/shm run only where that folder exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/testing/temp_dir.h"
#include "platform/platform.h"

namespace corvind::platform {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_file;
using corvind::testing::slurp;
using corvind::testing::TempDir;

// Reads only the permission bits. A failed stat leaves st zeroed, so a missing file reads as mode
// 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// The replacement may sit on the target's file system or on another one (the
// per-user folder and the program's folder need not share one).
TEST(ReplaceExecutable, TheNewFileTakesTheNameAndTheTargetsPermissions) {
  TempDir program_dir("replace");
  TempDir other_fs("replace");
  const fs::path shm = "/dev/shm";
  struct Case {
    const char* label;
    fs::path folder;
  };
  std::vector<Case> cases = {{"same file system", program_dir.root / "update"}};
  // Under /dev/shm the rename fails with EXDEV, which drives the copy-beside path.
  if (fs::is_directory(shm))
    cases.push_back({"another file system", shm / other_fs.root.filename()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path target = program_dir.root / "corvind-launcher";
    put_file(target, "old program");
    fs::permissions(target, static_cast<fs::perms>(0750));
    const fs::path replacement = c.folder / "launcher-update.tmp";
    put_file(replacement, "new program");
    // 0600 differs from the target's 0750, so the check below shows that the mode came from the
    // target.
    fs::permissions(replacement, static_cast<fs::perms>(0600));

    std::string error;
    ASSERT_TRUE(replace_executable(target, replacement, &error)) << error;
    EXPECT_EQ(slurp(target), "new program");
    EXPECT_EQ(mode_of(target), 0750u);
    // The cross-device path renames target.new into place, so none may remain.
    EXPECT_FALSE(fs::exists(target.string() + ".new"));
    fs::remove_all(c.folder);
  }
}

TEST(ReplaceExecutable, AFailureLeavesTheRunningFileWhole) {
  TempDir program_dir("replace");
  TempDir other_fs("replace");
  const fs::path target = program_dir.root / "corvind-launcher";
  struct Case {
    const char* label;
    fs::path replacement;
    bool make_folder;
  };
  std::vector<Case> cases = {
      {"replacement missing", program_dir.root / "launcher-update.tmp", false},
      {"a folder in the replacement's place", program_dir.root / "launcher-update.tmp", true},
  };
  if (fs::is_directory("/dev/shm"))
    cases.push_back({"a folder on another file system",
                     fs::path("/dev/shm") / other_fs.root.filename() / "launcher-update.tmp",
                     true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    put_file(target, "old program");
    fs::permissions(target, static_cast<fs::perms>(0755));
    // This makes a non-empty folder stand in the replacement's place. Renaming it onto the file
    // fails, and across file systems copying a folder fails too.
    if (c.make_folder) put_file(c.replacement / "inside", "x");
    std::string error;
    EXPECT_FALSE(replace_executable(target, c.replacement, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(slurp(target), "old program");
    EXPECT_EQ(mode_of(target), 0755u);
    EXPECT_FALSE(fs::exists(target.string() + ".new"));
    fs::remove_all(c.replacement);
  }
  // The /dev/shm folder lies outside both temporary folders, so it is removed by hand.
  fs::remove_all(fs::path("/dev/shm") / other_fs.root.filename());
}

}  // namespace
}  // namespace corvind::platform
