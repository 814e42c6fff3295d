/*
 * Checks that join_inside keeps accepted relative paths under the folder with either separator and
 * refuses every form that could leave it, echoing the input, and that is_asset_hash accepts only
 * 40 hex digits in either case.
 */
#include "game/paths.h"

#include <gtest/gtest.h>

namespace corvind::game {
namespace {

TEST(JoinInside, KeepsRelativePathsInsideTheFolder) {
  const std::filesystem::path root = std::filesystem::path("/r") / "libraries";
  struct Case {
    const char* relative;
    std::filesystem::path joined;
  } cases[] = {
      {"org/ow2/asm/asm/9.6/asm-9.6.jar",
       root / "org" / "ow2" / "asm" / "asm" / "9.6" / "asm-9.6.jar"},
      {"bin\\java.exe", root / "bin" / "java.exe"},  // "\" separates on every system
      {"a//./b", root / "a" / "b"},
      {"1.20.1/1.20.1.json", root / "1.20.1" / "1.20.1.json"},
      {"a..b/..c", root / "a..b" / "..c"},
  };
  // Empty components and "." vanish, while dots inside a name, as in "a..b", stay.
  for (const auto& c : cases) {
    const auto joined = join_inside(root, c.relative);
    ASSERT_TRUE(joined) << c.relative << ": " << joined.error();
    EXPECT_EQ(*joined, c.joined) << c.relative;
  }
}

TEST(JoinInside, RefusesPathsThatLeaveTheFolder) {
  using namespace std::string_literals;
  // Covers drive-relative "C:x", a drive in a middle component, a UNC share, a trailing "/" or
  // space, the device name CON and a stream colon; the s suffix keeps the NUL inside "..\0/x" and
  // inside the expected error.
  for (const std::string& relative :
       {"../../x"s, "a/../../x"s, ".."s, "a\\..\\..\\x"s, "/etc/passwd"s, "\\Windows\\x"s, "C:\\x"s,
        "C:x"s, "a/C:/x"s, "\\\\server\\share\\x"s, ""s, "."s, "./"s, "..\0/x"s, "bin/"s,
        "bin/java.exe "s, "bin/CON"s, "bin/java.exe:x"s}) {
    const auto joined = join_inside("/r", relative);
    ASSERT_FALSE(joined) << relative;
    EXPECT_EQ(joined.error(), "Ruta no válida: " + relative);
  }
}

TEST(IsAssetHash, OnlyFortyHexDigits) {
  EXPECT_TRUE(is_asset_hash("0c8375b5fa13127620776dbb498a4cbcc833f2f4"));
  EXPECT_TRUE(is_asset_hash("0C8375B5FA13127620776DBB498A4CBCC833F2F4"));
  // The last bad string is 40 characters long but not hexadecimal, so length alone is not enough.
  for (const char* bad :
       {"", "0c", "../..", "0c8375b5fa13127620776dbb498a4cbcc833f2f",
        "0c8375b5fa13127620776dbb498a4cbcc833f2f4a", "0c8375b5fa13127620776dbb498a4cbcc833f2g4",
        "../../../../../../../../../../../../../x"})
    EXPECT_FALSE(is_asset_hash(bad)) << bad;
}

}  // namespace
}  // namespace corvind::game
