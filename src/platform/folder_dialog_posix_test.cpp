#include <gtest/gtest.h>

#include "core/testing/stand_in.h"
#include "core/testing/temp_dir.h"
#include "platform/platform.h"

namespace corvind::platform {
namespace {

namespace fs = std::filesystem;
using corvind::testing::PathOverride;
using corvind::testing::put_program;
using corvind::testing::record_arguments;
using corvind::testing::slurp;
using corvind::testing::TempDir;

constexpr const char* kTitle = "Carpeta donde instalar Corvind";

TEST(FolderPicker, ZenityIsAskedForOneFolderWithTheTitleAndTheStartFolder) {
  TempDir dir("picker");
  const fs::path record = dir.root / "arguments";
  put_program(dir.root / "bin", "zenity", record_arguments(record) + "\nexit 1");
  PathOverride path((dir.root / "bin").string());

  const std::string fixed =
      "--file-selection\n--directory\n--title=Carpeta donde instalar Corvind\n";
  struct Case {
    fs::path initial;
    std::string want;
  };
  // A start folder gets one trailing '/' unless it already has one; an empty start folder leaves
  // --filename out.
  const Case cases[] = {
      // No shell between: the blank and the "$HOME" arrive as they are.
      {"/home/p/Mis $HOME juegos", fixed + "--filename=/home/p/Mis $HOME juegos/\nend\n"},
      {"/home/p/", fixed + "--filename=/home/p/\nend\n"},
      {"", fixed + "end\n"},
  };
  for (const Case& c : cases) {
    // The record is removed first, so each case reads only its own call.
    fs::remove(record);
    EXPECT_EQ(pick_folder(kTitle, c.initial), std::nullopt);
    EXPECT_EQ(slurp(record), c.want) << c.initial;
  }
}

TEST(FolderPicker, OnlyAFolderPrintedOnSuccessIsAChoice) {
  struct Case {
    const char* script;
    std::optional<fs::path> want;
  };
  // Output counts only on exit 0, and only if a path is left once the trailing newline is dropped;
  // a missing newline still gives a choice, while death by a signal does not.
  const Case cases[] = {
      {"printf '/home/p/Mis juegos\\n'", fs::path("/home/p/Mis juegos")},
      {"printf '/home/p/sin salto'", fs::path("/home/p/sin salto")},
      {"exit 1", std::nullopt},                       // cancelled
      {"printf '/home/p\\n'; exit 5", std::nullopt},  // zenity's own failure
      {"printf '\\n'", std::nullopt},
      {"kill -9 $$", std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir("picker");
    put_program(dir.root / "bin", "zenity", c.script);
    PathOverride path((dir.root / "bin").string());
    EXPECT_EQ(pick_folder(kTitle, "/home/p"), c.want) << c.script;
  }
}

TEST(FolderPicker, WithoutZenityTheDialogCountsAsCancelled) {
  TempDir dir("picker");
  // A zenity in the current folder or a folder of that name is no picker.
  put_program(dir.root, "zenity", "printf '/x\\n'");
  fs::create_directories(dir.root / "other" / "zenity");
  const fs::path cwd = fs::current_path();
  // The current folder becomes dir.root, so the empty search entries point at the planted zenity;
  // it is restored afterwards.
  fs::current_path(dir.root);
  {
    std::string search = ":";  // empty entries around it: the current folder
    search += (dir.root / "other").string() + "::";
    PathOverride path(search);
    EXPECT_EQ(pick_folder(kTitle, "/home/p"), std::nullopt);
  }
  fs::current_path(cwd);
}

}  // namespace
}  // namespace corvind::platform
