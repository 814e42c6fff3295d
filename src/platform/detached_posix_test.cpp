/*
 * Tests the POSIX process start by running /bin/sh as the child and reading the log it writes.
 * open_output fills an OutputFile, duplicate_output gives it a second handle, and start_detached
 * passes both to the child. The child is never waited for, so wait_for_lines polls the log. The
 * last test checks OutputFile's move assignment against the system's view of the replaced
 * descriptor.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/testing/temp_dir.h"
#include "platform/platform.h"

namespace corvind::platform {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_file;
using corvind::testing::slurp;
using corvind::testing::TempDir;

// The child is never waited for: poll its output for a while.
std::string wait_for_lines(const fs::path& file, std::size_t lines) {
  // Up to 2000 tries 10 ms apart, about 20 seconds; after that it returns whatever text is there,
  // so a failed comparison shows it.
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text = slurp(file);
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return text;
}

TEST(StartDetached, BothStreamsGoInOrderToOneEmptiedFileAndTheChildRunsInItsFolder) {
  TempDir dir("detached");
  const fs::path work = dir.root / "game folder";
  fs::create_directories(work);
  const fs::path log = work / "last-launch.log";
  // Stale text goes in first; the exact expected text then shows that open_output emptied the
  // file.
  put_file(log, "output of an earlier game that must not survive\n");

  OutputFile out;
  std::string error;
  ASSERT_TRUE(open_output(log, out, &error)) << error;
  ASSERT_TRUE(duplicate_output(out, &error)) << error;
  // Two distinct handles on the same file: one for standard output, one for standard error.
  EXPECT_NE(out.first, out.second);
  // "-" fills $0, so "two words" is $1 and arrives as one line, showing each argument passes
  // unsplit; pwd shows the working folder.
  ASSERT_TRUE(start_detached(
      "/bin/sh", {"-c", "pwd; echo to-err >&2; echo to-out; echo \"$1\"", "-", "two words"}, work,
      out, &error))
      << error;
  EXPECT_EQ(wait_for_lines(log, 4), work.string() + "\nto-err\nto-out\ntwo words\n");
}

TEST(StartDetached, FailuresCarryTheSystemsText) {
  TempDir dir("detached");
  OutputFile out;
  std::string error;
  // A missing parent folder is not created, and the error is the system's own text.
  EXPECT_FALSE(open_output(dir.root / "missing" / "last-launch.log", out, &error));
  EXPECT_EQ(error, "No such file or directory");

  ASSERT_TRUE(open_output(dir.root / "log", out, &error)) << error;
  ASSERT_TRUE(duplicate_output(out, &error)) << error;
  error.clear();
  EXPECT_FALSE(start_detached(dir.root / "no-such-java", {}, dir.root, out, &error));
  EXPECT_EQ(error, "No such file or directory");
  error.clear();
  // A missing working folder also fails the start with the system's text.
  EXPECT_FALSE(start_detached("/bin/sh", {"-c", "true"}, dir.root / "no-such-folder", out, &error));
  EXPECT_EQ(error, "No such file or directory");
}

TEST(OutputFile, MovingHandsOverTheHandlesAndClosesThoseReplaced) {
  TempDir dir("detached");
  OutputFile a, b;
  std::string error;
  ASSERT_TRUE(open_output(dir.root / "a", a, &error));
  ASSERT_TRUE(open_output(dir.root / "b", b, &error));
  const NativeHandle old_b = b.first;
  b = std::move(a);
  EXPECT_EQ(a.first, kNoHandle);
  EXPECT_NE(b.first, kNoHandle);
  struct stat st {};
  // fstat fails on a closed descriptor, so a nonzero result shows the move assignment closed b's
  // earlier handle.
  EXPECT_NE(fstat(static_cast<int>(old_b), &st), 0) << "the replaced handle was left open";
}

}  // namespace
}  // namespace corvind::platform
