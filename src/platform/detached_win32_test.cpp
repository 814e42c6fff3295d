// The game's start on Windows: CreateProcessW with no console window, a
// working folder, and the log file on two handles, the only handles the child
// gets. A copy of the stand-in program plays the game.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/testing/stand_in.h"
#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "platform/platform.h"

namespace corvind::platform {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_file;
using corvind::testing::put_stand_in;
using corvind::testing::slurp;
using corvind::testing::stand_in_record;
using corvind::testing::TempDir;

std::string system_text_of(DWORD code) {
  return describe_error(std::error_code(static_cast<int>(code), std::system_category()));
}

TEST(StartDetached, TheChildRunsInItsFolderWithItsArgumentsAndBothStreamsInOneEmptiedFile) {
  TempDir dir("detached");
  // Letters beyond ASCII in every path: the folder a player picked.
  const fs::path root = dir.root / "Juegos" / path_from_utf8("Montaña Ñandú");
  const fs::path work = root / "game";
  fs::create_directories(work);
  const fs::path log = work / "last-launch.log";
  put_file(log, "output of an earlier game that must not survive\n");

  // An inheritable handle of the launcher's that is not the child's business
  // (another job may be writing a file at the same moment).
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const fs::path stray_file = dir.root / "launcher-update.tmp";
  const HANDLE stray = CreateFileW(stray_file.c_str(), GENERIC_WRITE, 0, &inheritable,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(stray, INVALID_HANDLE_VALUE);
  const auto stray_value = std::to_string(reinterpret_cast<std::intptr_t>(stray));

  OutputFile out;
  std::string error;
  ASSERT_TRUE(open_output(log, out, &error)) << error;
  ASSERT_TRUE(duplicate_output(out, &error)) << error;
  EXPECT_NE(out.first, out.second);
  // An inherited handle keeps its value in the child: the log's second handle
  // shows that the probe sees what was inherited.
  const auto log_value = std::to_string(out.second);
  const fs::path java = put_stand_in(root / "runtime" / "bin", "javaw.exe",
                                     "out to-out\nerr to-err\nout again\nconsole\nhandle " +
                                         log_value + "\nhandle " + stray_value + "\n");
  const std::vector<std::string> args = {"-Xmx4096M",  "two words", "",
                                         "say \"hi\"", "back\\",    "ñandú"};
  ASSERT_TRUE(start_detached(java, args, work, out, &error)) << error;

  std::string want = "program " + path_text(java) + "\nfolder " + path_text(work) + "\n";
  const std::string record = stand_in_record(java);
  ASSERT_TRUE(record.starts_with(want)) << record;
  want.clear();
  for (const std::string& arg : args) want += "arg " + arg + "\n";
  // No console window beside the game, and nothing of the launcher's but the
  // log reaches it.
  want += "console none\nhandle " + log_value + " file " + path_text(log) + "\nhandle " +
          stray_value + " none\nend\n";
  EXPECT_TRUE(record.ends_with(want)) << record;
  // The record is written last: the streams are complete by then.
  EXPECT_EQ(slurp(log), "to-out\nto-err\nagain\n");
  CloseHandle(stray);
}

TEST(StartDetached, FailuresCarryTheSystemsText) {
  TempDir dir("detached");
  OutputFile out;
  std::string error;
  EXPECT_FALSE(open_output(dir.root / "missing" / "last-launch.log", out, &error));
  EXPECT_EQ(error, system_text_of(ERROR_PATH_NOT_FOUND));

  ASSERT_TRUE(open_output(dir.root / "log", out, &error)) << error;
  ASSERT_TRUE(duplicate_output(out, &error)) << error;
  error.clear();
  EXPECT_FALSE(start_detached(dir.root / "no-such-java.exe", {}, dir.root, out, &error));
  EXPECT_EQ(error, system_text_of(ERROR_FILE_NOT_FOUND));
  error.clear();
  const fs::path java = put_stand_in(dir.root, "java.exe");
  EXPECT_FALSE(start_detached(java, {}, dir.root / "no-such-folder", out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir.root / "java.exe.record"));
}

}  // namespace
}  // namespace corvind::platform
