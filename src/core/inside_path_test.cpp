/*
 * Table-driven tests of inside_components: one table of accepted paths with their expected
 * components, and groups of refused paths, each tagged with the reason printed on failure.
 */
#include "core/inside_path.h"

#include <gtest/gtest.h>

#include <string>

namespace corvind {
namespace {

using namespace std::string_literals;

// Accepted cases include names that only resemble Windows devices (longer, with a suffix, or port
// 10) and a non-superscript two-byte sequence after "com", which must all pass as ordinary names.
TEST(InsideComponents, SplitsAtBothSeparatorsAndDropsEmptyAndDotParts) {
  const struct {
    std::string path;
    std::vector<std::string_view> parts;
  } cases[] = {
      {"mods/sodium.jar", {"mods", "sodium.jar"}},
      {"bin\\java.exe", {"bin", "java.exe"}},
      {"a//./b", {"a", "b"}},
      {"./config/x.toml", {"config", "x.toml"}},
      {"a..b/..c/.hidden", {"a..b", "..c", ".hidden"}},
      {"ñ pack/configuración.json5", {"ñ pack", "configuración.json5"}},
      {"console/comx/com10/lpt10/nul_/aux-1.txt/conx/conin/conout$x/com\xc2\xb4",
       {"console", "comx", "com10", "lpt10", "nul_", "aux-1.txt", "conx", "conin", "conout$x",
        "com\xc2\xb4"}},
      {"1.20.1/1.20.1.json", {"1.20.1", "1.20.1.json"}},
  };
  for (const auto& c : cases) {
    const auto parts = inside_components(c.path);
    ASSERT_TRUE(parts) << c.path;
    EXPECT_EQ(*parts, c.parts) << c.path;
  }
}

// Each group lists paths that must all be refused; the group's reason is printed next to any path
// that gets through.
TEST(InsideComponents, RefusesWhatCouldLeaveOrNameTheFolder) {
  const struct {
    const char* why;
    std::vector<std::string> paths;
  } groups[] = {
      {"climbs, or is rooted or drive-qualified",
       {"../x", "a/../../x", "..", "a\\..\\..\\x", "/etc/passwd", "\\Windows\\x",
        "\\\\server\\share\\x", "C:\\x", "C:x", "a/C:/x"}},
      {"holds a control character: the system cuts a name at a NUL, so \"..\\0/x\" is \"..\"",
       {"..\0/x"s, "mods/a.jar\0.txt"s, "a\nb", "a\tb", "a\x7f", "a\xc2\x85z", "\x1b[0m"}},
      {"names the folder itself, or a folder in place of a file",
       {"", ".", "./", "./.", "//", "mods/", "mods/.", "mods\\"}},
      {"is read otherwise by Windows: trailing dots and spaces, streams, devices",
       {"x.", "mods./x", "x ", "mods /x", "... /x", "a:b", "mods/a.jar:stream", "CON", "con.txt",
        "con.d/x", "mods/Nul.jar", "aux.tar.gz", "prn", "COM1", "com9.log", "LPT1", "lpt5.x/y",
        "NUL .txt"}},
      {"is a device name that Windows also knows: COM0, LPT0, superscript digits, console",
       {"COM0", "lpt0.txt", "mods/COM\xc2\xb9.jar", "com\xc2\xb2", "Lpt\xc2\xb3.log", "LPT\xc2\xb9",
        "config/CONIN$", "conout$.txt", "Conin$ .x"}},
  };
  // A refused path yields no components, so the optional tests false.
  for (const auto& g : groups)
    for (const auto& path : g.paths) EXPECT_FALSE(inside_components(path)) << g.why << ": " << path;
}

}  // namespace
}  // namespace corvind
