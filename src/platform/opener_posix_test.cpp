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
using corvind::testing::TempDir;
using corvind::testing::wait_for_record;

TEST(Opener, FoldersAndLinksReachTheOpenerAsOneArgumentEach) {
  TempDir dir("opener");
  const fs::path record = dir.root / "arguments";
  put_program(dir.root / "bin", "xdg-open", record_arguments(record));
  PathOverride path((dir.root / "bin").string());

  struct Case {
    bool folder;
    std::string target, want;
  };
  const Case cases[] = {
      {true, (dir.root / "Mis juegos" / "game").string(), (dir.root / "Mis juegos/game").string()},
      // Relative (no per-user folder known): made absolute, so that a name
      // starting with "-" is not taken for one of the opener's options.
      {true, "-n/game", (fs::current_path() / "-n/game").string()},
      {false, "https://example.com/a?b=1", "https://example.com/a?b=1"},
  };
  for (const Case& c : cases) {
    fs::remove(record);
    EXPECT_TRUE(c.folder ? open_folder(c.target) : open_url(c.target)) << c.target;
    EXPECT_EQ(wait_for_record(record), c.want + "\nend\n");
  }
}

TEST(Opener, WithoutAnOpenerNothingStarts) {
  TempDir dir("opener");
  fs::create_directories(dir.root / "empty");
  PathOverride path((dir.root / "empty").string());
  // The only search folder is empty, so no xdg-open is found and both calls return false.
  EXPECT_FALSE(open_folder(dir.root));
  EXPECT_FALSE(open_url("https://example.com/"));
}

}  // namespace
}  // namespace corvind::platform
