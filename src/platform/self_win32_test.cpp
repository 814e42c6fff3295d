// The running program on Windows: its own file and arguments, replacing its
// file while it runs, and starting it again with the raw argument text of its
// command line. Copies of the stand-in program play the launcher.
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

struct Started {
  bool ok = false;
  HANDLE process = nullptr;
};

// Starts `program` with exactly `line` as its command line, not waited for.
Started start_raw(const fs::path& program, std::wstring line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION p{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &p))
    return {};
  CloseHandle(p.hThread);
  return {true, p.hProcess};
}

void wait_and_close(Started& s) {
  WaitForSingleObject(s.process, 30000);
  CloseHandle(s.process);
}

struct SelfTest : ::testing::Test {
  TempDir dir{"self"};
  // Letters beyond ASCII and blanks, as under "C:\Program Files".
  fs::path folder = dir.root / "Program Files" / path_from_utf8("Corvind Ñandú");
};

TEST_F(SelfTest, TheProgramKnowsItsFileAndItsArgumentsAsUtf8) {
  const fs::path program = put_stand_in(folder, "CorvindLauncher.exe");
  const std::vector<std::string> args = {"--autoplay", "two words", "",
                                         "ñandú",      "q\"uote",   "back\\slash\\"};
  std::string error;
  const auto ran = run_capture(program, args, &error);
  ASSERT_TRUE(ran) << error;
  std::string want = "program " + path_text(program) + "\n";
  const std::string record = stand_in_record(program);
  EXPECT_TRUE(record.starts_with(want)) << record;
  want.clear();
  for (const std::string& arg : args) want += "arg " + arg + "\n";
  EXPECT_TRUE(record.ends_with(want + "end\n")) << record;
}

// Blanks between the arguments, quotes and backslashes as the player's
// shortcut wrote them: the restarted program gets the very same text.
TEST_F(SelfTest, ARestartPassesTheRawArgumentTextOn) {
  const fs::path next = put_stand_in(folder, "next.exe");
  const fs::path program =
      put_stand_in(folder, "CorvindLauncher.exe", "restart " + path_text(next));
  const std::wstring tail =
      L"--autoplay   \"two  words\" C:\\Juegos\\ \"say \\\"hi\\\"\" \"\"\t\"ñ\"  end";
  Started s = start_raw(program, L"\"" + program.wstring() + L"\"  " + tail);
  ASSERT_TRUE(s.ok);
  wait_and_close(s);

  const std::string first = stand_in_record(program), second = stand_in_record(next);
  const std::string quoted_next = "\"" + path_text(next) + "\"";
  EXPECT_NE(second.find("\nline " + quoted_next + " " + path_text(fs::path(tail)) + "\n"),
            std::string::npos)
      << second;
  // Same arguments, split the same way.
  const auto args_of = [](const std::string& record) {
    return record.substr(record.find("\narg "));
  };
  EXPECT_EQ(args_of(second), args_of(first));
  EXPECT_NE(
      first.find("\narg two  words\narg C:\\Juegos\\\narg say \"hi\"\narg \narg ñ\narg end\n"),
      std::string::npos)
      << first;
}

TEST_F(SelfTest, TheFileOfARunningProgramIsReplacedAndTheNewFileStarts) {
  const fs::path flag = dir.root / "go";
  const fs::path program = put_stand_in(folder, "CorvindLauncher.exe", "wait " + path_text(flag));
  const std::string old_bytes = slurp(program);
  Started running = start_raw(program, L"\"" + program.wstring() + L"\"");
  // Its file is in use from here on (the system maps it before CreateProcessW
  // returns) until the program ends: it cannot be written over meanwhile.
  ASSERT_TRUE(running.ok);

  // The new version: the same stand-in told to do something else, so that its
  // start is told apart from the old one's.
  const fs::path update = dir.root / "AppData" / "CorvindLauncher" / "launcher-update.tmp";
  put_file(update, old_bytes + std::string("\0new", 4));
  std::string error;
  ASSERT_TRUE(replace_executable(program, update, &error)) << error;
  EXPECT_FALSE(fs::exists(update));
  EXPECT_TRUE(slurp(program) == old_bytes + std::string("\0new", 4)) << "not replaced";

  put_file(flag, "");
  wait_and_close(running);
  EXPECT_TRUE(stand_in_record(program).ends_with("end\n"));
  fs::remove(fs::path(program) += ".record");
  put_file(fs::path(program) += ".do", "");
  Started again = start_raw(program, L"\"" + program.wstring() + L"\" again");
  ASSERT_TRUE(again.ok);
  wait_and_close(again);
  EXPECT_TRUE(stand_in_record(program).ends_with("arg again\nend\n"));
}

// The replacement fails at either of its two moves: the running file's move
// aside (a folder holds the side name) or the new file's move into its place
// (there is none). Either way the old file is where it was.
TEST_F(SelfTest, AFailedReplacementLeavesTheProgramAsItWas) {
  const fs::path program = put_stand_in(folder, "CorvindLauncher.exe");
  const std::string old_bytes = slurp(program);
  const fs::path update = dir.root / "launcher-update.tmp";
  const fs::path side = fs::path(program) += ".old";
  for (const bool side_taken : {true, false}) {
    SCOPED_TRACE(side_taken ? "a folder at the side name" : "no new file");
    if (side_taken) {
      put_file(side / "inside", "x");
      put_file(update, "new program");
    }
    std::string error;
    EXPECT_FALSE(replace_executable(program, update, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(slurp(program) == old_bytes) << "the program was changed";
    EXPECT_EQ(fs::is_directory(side), side_taken);
    fs::remove_all(side);
    fs::remove(update);
  }
}

}  // namespace
}  // namespace corvind::platform
