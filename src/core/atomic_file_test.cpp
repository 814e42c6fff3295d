/*
 * Tests write_atomic and the PartFile streaming path against a fresh temporary folder per test.
 * Each case sets up the disk, runs one write, then checks the result, the error text and which of
 * the destination and its ".part" file exist afterwards. The cases cover missing folders, a
 * leftover ".part" file, failures at folder creation, open, close and rename, owner-only
 * permissions, and streaming with commit and discard.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include "core/testing/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/text.h"
#include "platform/platform.h"

namespace corvind {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the "atomic" prefix, removed by the base when the object
// goes.
struct TempDir : testing::TempDir {
  TempDir() : testing::TempDir("atomic") {}
};
using testing::put_file;

std::string read_file(const fs::path& path) { return testing::slurp(path); }

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(WriteAtomic, CreatesMissingFoldersAndLeavesOnlyTheFinalName) {
  TempDir dir;
  // The second pass writes an empty body over the first file, so an empty write must still leave a
  // zero-byte destination and no ".part" file.
  for (const std::string& bytes : {std::string("{\"ram_mb\":4096}"), std::string()}) {
    const fs::path target = dir.root / "a" / "b" / "launcher.json";
    ASSERT_TRUE(write_atomic(target, bytes).has_value());
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_EQ(fs::file_size(target), bytes.size());
    EXPECT_FALSE(fs::exists(dir.root / "a" / "b" / "launcher.json.part"));
  }
}

TEST(WriteAtomic, RewritesALeftoverPartFileFromTheStart) {
  TempDir dir;
  const fs::path target = dir.root / "pack-state.json";
  put_file(target, "old");
  // At 1000 bytes the leftover is longer than "new", so a write that did not start the file from
  // empty would leave trailing 'x' bytes in the destination.
  put_file(part_path(target), std::string(1000, 'x'));  // an earlier, failed write
  ASSERT_TRUE(write_atomic(target, "new").has_value());
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(fs::exists(part_path(target)));
}

TEST(WriteAtomic, FailedRenameKeepsTheOldDestinationAndTheNewPartFile) {
  // Folder names beyond ASCII reach the text as UTF-8, as does the system's
  // description, which never ends in a line break.
  for (const char* folder : {"plain", "Juegos/Montaña Ñandú"}) {
    // A new folder per pass keeps the two folder names from seeing each other's files.
    TempDir dir;
    // A folder in the way cannot be replaced by a file, like a file held open
    // elsewhere on Windows.
    const fs::path target = dir.root / path_from_utf8(folder) / "client.jar";
    // The destination is made a non-empty folder, so the final rename fails after the ".part" file
    // is fully written.
    fs::create_directories(target);
    put_file(target / "inside", "old");
    const auto written = write_atomic(target, "new content");
    ASSERT_FALSE(written.has_value());
    const std::string& text = written.error();
    // The error is the destination's path text, ": ", then a non-empty system description.
    EXPECT_TRUE(starts_with(text, path_text(target) + ": ")) << text;
    EXPECT_NE(text.find(folder), std::string::npos) << text;
    EXPECT_GT(text.size(), path_text(target).size() + 2);
    EXPECT_TRUE(is_valid_utf8(text)) << text;
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    // After a failed rename the new bytes stay in the ".part" file and the old contents stay in
    // place.
    EXPECT_EQ(read_file(part_path(target)), "new content");
    EXPECT_EQ(read_file(target / "inside"), "old");
  }
}

TEST(WriteAtomic, OpenFailureNamesThePartFileAndTouchesNothing) {
  TempDir dir;
  const fs::path target = dir.root / "asset";
  put_file(target, "old");
  // A folder under the ".part" name makes the open fail, so the error names the ".part" path and
  // the destination keeps "old".
  fs::create_directories(part_path(target));
  const auto written = write_atomic(target, "new");
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(starts_with(written.error(), path_text(part_path(target)) + ": ")) << written.error();
  EXPECT_EQ(read_file(target), "old");
}

TEST(WriteAtomic, FolderFailureIsTheBareSystemDescription) {
  TempDir dir;
  put_file(dir.root / "file", "x");
  // "file" is a regular file, so creating "file/sub" fails and the error must be the bare
  // description, without the root path.
  const auto written = write_atomic(dir.root / "file" / "sub" / "target", "new");
  ASSERT_FALSE(written.has_value());
  EXPECT_FALSE(written.error().empty());
  EXPECT_EQ(written.error().find(path_text(dir.root)), std::string::npos) << written.error();
  EXPECT_EQ(read_file(dir.root / "file"), "x");
}

TEST(WriteAtomic, BytesTheDiskRefusesNeverReachTheDestination) {
  if (platform::is_windows()) GTEST_SKIP() << "no always-full device to link to on Windows";
  TempDir dir;
  const fs::path target = dir.root / "mod.jar";
  put_file(target, "old");
  // The ".part" name leads to a device that is always full: the buffered
  // bytes fail when the file is closed, which must count as a failed write.
  fs::create_symlink("/dev/full", part_path(target));
  const auto written = write_atomic(target, std::string(4096, 'm'));
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(starts_with(written.error(), path_text(part_path(target)) + ": ")) << written.error();
  EXPECT_EQ(read_file(target), "old");
}

TEST(WriteAtomic, OwnerOnlyFilesAreCreatedWithoutAccessForOthers) {
  if (platform::is_windows()) GTEST_SKIP() << "no file modes on Windows: the secrets are protected";
  TempDir dir;
  const fs::path fresh = dir.root / "launcher.json";
  const fs::path leftover = dir.root / "again" / "launcher.json";
  fs::create_directories(leftover.parent_path());
  put_file(part_path(leftover), "stale");
  // The leftover starts with mode 0644, so the test shows owner-only is applied even when the
  // ".part" file already existed with wider access.
  fs::permissions(part_path(leftover), fs::perms(0644));
  for (const fs::path& target : {fresh, leftover}) {
    ASSERT_TRUE(write_atomic(target, "{\"token\":1}", {.durable = true, .owner_only = true}));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << target;
    EXPECT_EQ(read_file(target), "{\"token\":1}");
  }
}

TEST(PartFile, StreamsPiecesAndDiscardRemovesTheTemporary) {
  TempDir dir;
  const fs::path target = dir.root / "objects" / "ab" / "abcdef";
  // The "objects/ab" folders do not exist yet; open_part must create them.
  auto part = open_part(target);
  ASSERT_TRUE(part.has_value()) << part.error();
  ASSERT_TRUE(append(*part, "first,"));
  ASSERT_TRUE(append(*part, "second"));
  // Until commit the bytes exist only under the ".part" name.
  EXPECT_FALSE(fs::exists(target));
  ASSERT_TRUE(commit(*part));
  EXPECT_EQ(read_file(target), "first,second");

  auto again = open_part(target);
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(append(*again, "broken"));
  // Discarding the second write removes its ".part" file and leaves the committed "first,second"
  // untouched.
  discard(*again);
  EXPECT_FALSE(fs::exists(part_path(target)));
  EXPECT_EQ(read_file(target), "first,second");
  EXPECT_FALSE(commit(*again).has_value());  // a discarded file cannot replace anything
}

}  // namespace
}  // namespace corvind
