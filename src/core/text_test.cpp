#include "core/text.h"

#include <gtest/gtest.h>

namespace corvind {
namespace {

TEST(Format, ReplacesInTurn) {
  EXPECT_EQ(format("HTTP {}: {}", 404, "Not Found"), "HTTP 404: Not Found");
  EXPECT_EQ(format("{} {}", 401L, std::string("x")), "401 x");
  EXPECT_EQ(format("{}/{}", 3u, 7ull), "3/7");
  EXPECT_EQ(format("a {} b {}", "only"), "a only b {}");
  EXPECT_EQ(format("{}", true), "true");
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain é", "plain é"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated sequence: one
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong: two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

}  // namespace
}  // namespace corvind
