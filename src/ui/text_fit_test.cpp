#include "ui/text_fit.h"

#include <gtest/gtest.h>

#include "ui/layout.h"

namespace corvind::ui {
namespace {

// Every character is 1 wide, so widths read as character counts.
float chars(std::string_view t) {
  return static_cast<float>(char_count(t));
}

TEST(CutToWidth, KeepsWhatFitsAndEndsTheRestWithDots) {
  const struct {
    std::string text;
    float width;
    std::string out;
  } cases[] = {
      {"Servidor de temporada", 21, "Servidor de temporada"},  // exact fit
      {"Servidor de temporada", 20, "Servidor de tempo..."},
      {"Servidor de temporada", 14, "Servidor de..."},                   // no space before the dots
      {"A\xC3\xB1o Nuevo \xE2\x98\x85\xE2\x98\x85", 5, "A\xC3\xB1..."},  // on a boundary
      {"abcdef", 2, "..."},  // nothing fits: the dots alone
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_to_width(c.text, c.width, chars), c.out) << c.text;
}

TEST(WrapLines, BreaksAtSpacesAndBoundsEachPart) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string text;
    float width;
    std::size_t max_lines;
    Lines out;
  } cases[] = {
      {"", 10, 3, {""}},
      {"No se pudo conectar", 19, 3, {"No se pudo conectar"}},
      {"No se pudo conectar", 12, 3, {"No se pudo", "conectar"}},
      {"No  se   pudo", 6, 3, {"No  se", "pudo"}},  // spaces inside a line stay
      // A word wider than a line is broken between characters.
      {"ab \xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1 c",
       3,
       5,
       {"ab", "\xC3\xB1\xC3\xB1\xC3\xB1", "\xC3\xB1\xC3\xB1", "c"}},
      // Over the bound: the last line holds the rest, cut.
      {"uno dos tres cuatro cinco", 8, 2, {"uno dos", "tres..."}},
      {"xxxxxxxxxxxxxxxxxxxx", 6, 2, {"xxxxxx", "xxx..."}},
      // Each part of a text with a line break is bounded on its own.
      {"Abre https://example.invalid/very/long\ny escribe",
       10,
       2,
       {"Abre", "https:/...", "y escribe"}},
      {"a\n\nb", 10, 1, {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    const Lines lines = wrap_lines(c.text, c.width, c.max_lines, chars);
    EXPECT_EQ(lines, c.out) << c.text;
    for (const std::string& line : lines) EXPECT_LE(chars(line), c.width) << line;
  }
}

}  // namespace
}  // namespace corvind::ui
