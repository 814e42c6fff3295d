// Links and folders go to the shell through the system's
// "rundll32" "url.dll,FileProtocolHandler". Under wine the stand-in program
// takes rundll32's place in the test prefix's system folder for the test (wine
// would otherwise hand the target on to the host's desktop), so the test sees
// exactly what the shell would be given.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/testing/stand_in.h"
#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "platform/platform.h"

namespace corvind::platform {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_stand_in;
using corvind::testing::slurp;
using corvind::testing::stand_in_record;
using corvind::testing::TempDir;

fs::path system_folder() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return fs::path(std::wstring(buffer, n));
}

// The stand-in as the system's rundll32.exe while the record lives; the real
// file comes back at the end. Wine loads its built-in programs in place of
// such files unless its registry says to load the file (the environment's
// overrides do not reach a child started from a Windows program). ctest runs
// each test as a process of its own, several at once: a mutex of the wine
// server lets one test at a time own the file, or one would save the other's
// stand-in as the real program.
struct StandInOpener {
  static constexpr const wchar_t* kOverrides = L"Software\\Wine\\DllOverrides";
  HANDLE turn = [] {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\corvind-opener-stand-in");
    WaitForSingleObject(mutex, INFINITE);  // an abandoned mutex is owned as well
    return mutex;
  }();
  fs::path file = system_folder() / "rundll32.exe";
  std::string real = slurp(file);
  StandInOpener() {
    put_stand_in(file.parent_path(), "rundll32.exe");
    const wchar_t native[] = L"native";
    RegSetKeyValueW(HKEY_CURRENT_USER, kOverrides, L"rundll32.exe", REG_SZ, native, sizeof native);
  }
  ~StandInOpener() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverrides, L"rundll32.exe");
    corvind::testing::put_file(file, real);
    std::error_code ec;
    fs::remove(fs::path(file) += ".record", ec);
    fs::remove(fs::path(file) += ".do", ec);
    ReleaseMutex(turn);
    CloseHandle(turn);
  }
  // The record of the next start, once it has ended.
  std::string next_record() {
    const std::string record = stand_in_record(file);
    fs::remove(fs::path(file) += ".record");
    return record;
  }
  StandInOpener(const StandInOpener&) = delete;
  StandInOpener& operator=(const StandInOpener&) = delete;
};

TEST(Opener, FoldersAndLinksReachTheSystemsRundll32AsOneArgumentEach) {
  if (!under_wine()) GTEST_SKIP() << "replaces a file of the system folder: under wine only";
  TempDir dir("opener");
  StandInOpener opener;
  const fs::path program = opener.file;

  const fs::path folder = dir.root / "Juegos" / path_from_utf8("Montaña Ñandú") / "game";
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.root);
  struct Case {
    bool is_folder;
    std::string target, want;
  };
  const Case cases[] = {
      {true, path_text(folder), path_text(folder)},
      // Relative (no per-user folder known): made absolute first.
      {true, "-n\\game", path_text(dir.root / "-n\\game")},
      {false, "https://example.com/a?b=1&c=%20", "https://example.com/a?b=1&c=%20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_TRUE(c.is_folder ? open_folder(path_from_utf8(c.target)) : open_url(c.target));
    const std::string record = opener.next_record();
    EXPECT_TRUE(record.starts_with("program " + path_text(program) + "\n")) << record;
    EXPECT_TRUE(record.ends_with("arg url.dll,FileProtocolHandler\narg " + c.want + "\nend\n"))
        << record;
  }
  fs::current_path(cwd);
}

// Looked up by name, a program is searched for in the current folder too:
// a rundll32.exe downloaded beside the launcher must never be the one that runs.
TEST(Opener, ARundll32InTheCurrentFolderIsNeverStarted) {
  if (!under_wine()) GTEST_SKIP() << "replaces a file of the system folder: under wine only";
  TempDir dir("opener");
  StandInOpener opener;
  const fs::path planted = put_stand_in(dir.root, "rundll32.exe");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.root);
  EXPECT_TRUE(open_url("https://example.com/"));
  EXPECT_TRUE(opener.next_record().ends_with("arg https://example.com/\nend\n"));
  EXPECT_FALSE(fs::exists(fs::path(planted) += ".record"));
  fs::current_path(cwd);
}

}  // namespace
}  // namespace corvind::platform
