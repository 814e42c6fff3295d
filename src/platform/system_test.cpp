#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/text.h"
#include "platform/platform.h"

namespace corvind::platform {
namespace {

bool ends_cleanly(const std::string& text) {
  return !text.empty() && text.back() != '\n' && text.back() != '\r' && text.back() != '.';
}

TEST(DescribeError, SystemAndRuntimeTextsAreUtf8WithoutTheirLineBreak) {
  const std::error_code codes[] = {
      std::error_code(2, std::system_category()),  // no such file, in either system's numbering
      std::error_code(5, std::system_category()),  // access denied / I/O error
      std::error_code(ENOENT, std::generic_category()),
      std::error_code(EACCES, std::generic_category()),
  };
  for (const auto& code : codes) {
    const std::string text = describe_error(code);
    EXPECT_TRUE(ends_cleanly(text)) << '[' << text << ']';
    EXPECT_TRUE(is_valid_utf8(text)) << text;
    EXPECT_EQ(text.find("error "), std::string::npos) << "no description found: " << text;
  }
}

TEST(SystemText, BecomesUtf8WithoutItsLineBreak) {
  EXPECT_EQ(system_text("schannel: failed to connect\r\n"), "schannel: failed to connect");
  EXPECT_EQ(system_text("Conexión rechazada\n"), "Conexión rechazada");  // UTF-8 already
  EXPECT_EQ(system_text(""), "");
  if (is_windows()) {
    // Bytes of the system's code page (a Western one here: "Acceso denegado á").
    const std::string text = system_text("Acceso denegado \xE1\r\n");
    EXPECT_TRUE(is_valid_utf8(text)) << text;
    EXPECT_TRUE(text.starts_with("Acceso denegado ")) << text;
    EXPECT_NE(text.back(), '\n');
  }
}

}  // namespace
}  // namespace corvind::platform

namespace corvind::platform {
namespace {

// Tests that wine cannot run as Windows would skip themselves by this; the
// test presets run every Windows test program under wine with WINEPREFIX set.
TEST(UnderWine, TellsWineFromTheRealSystems) {
  if (!is_windows()) {
    EXPECT_FALSE(under_wine());
  } else if (env_var("WINEPREFIX")) {
    EXPECT_TRUE(under_wine());
  }
}

}  // namespace
}  // namespace corvind::platform
