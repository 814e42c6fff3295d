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
      {"a\xff"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(OneLine, FoldsAndCutsOnCharacterBoundaries) {
  const struct {
    std::string in;
    std::size_t max;
    std::string out;
  } cases[] = {
      {"HTTP 404: Not Found", 19, "HTTP 404: Not Found"},  // exact fit: whole
      {"HTTP 404: Not Found", 18, "HTTP 404: Not F..."},
      {"abcdef", 3, "..."},
      {"ab", 1, "ab"},  // never fewer than the three dots
      // Line breaks, tabs and other controls fold into one space; none at the ends.
      {"\r\n <h1>404</h1>\n\t\x01 Not\x7f found \n", 40, "<h1>404</h1> Not found"},
      {"a\xC2\x85"
       "b\xE2\x80\xA8"
       "c\xC2\xA0"
       "d",
       40,
       "a b c\xC2\xA0"
       "d"},  // NEL, LS; NBSP kept
      // A cut never splits a character: each of these is one character.
      {"\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1", 4, "\xC3\xB1..."},
      {"\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85", 4,
       "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85"},
      {"x\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 5,
       "x\xF0\x9F\x98\x80..."},
      {"ab\xff\xE2\x82"
       "c",
       40,
       "ab\xEF\xBF\xBD\xEF\xBF\xBD"
       "c"},  // invalid bytes as U+FFFD
      {"word     \n\n    next", 40, "word next"},
      {"abc defgh", 7, "abc..."},  // no space left before the dots
  };
  for (const auto& c : cases) EXPECT_EQ(one_line(c.in, c.max), c.out) << c.in;
}

TEST(OneLine, AnAnswerOfMegabytesIsCutToTheBound) {
  const std::string body(1 << 20, 'x');
  const std::string shown = one_line("HTTP 404: " + body);
  EXPECT_EQ(shown.size(), kUserTextChars);
  EXPECT_EQ(shown.substr(0, 11), "HTTP 404: x");
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
}

}  // namespace
}  // namespace corvind
