#include "ui/text_fit.h"

#include <algorithm>

#include "ui/layout.h"

namespace corvind::ui {

namespace {

// Byte offsets of the character boundaries of a text, found as far as asked:
// a long text costs only as much of it as is looked at.
struct Boundaries {
  std::string_view text;
  std::vector<std::size_t> at{0};
  // Offset after the first `k` characters (the text's size when it has fewer).
  std::size_t operator()(std::size_t k) {
    while (at.size() <= k && at.back() < text.size())
      at.push_back(at.back() + first_char_size(text.substr(at.back())));
    return at[std::min(k, at.size() - 1)];
  }
};

// The most characters k >= lo for which `fits` holds, given that it holds for
// lo and not for the whole text, and that it holds for fewer whenever for more.
// The bound grows by doubling, so a long text is measured only near the cut.
template <class Fits>
std::size_t most_that_fit(Boundaries& b, std::size_t lo, Fits fits) {
  std::size_t hi = lo + 1;
  while (b(hi) < b.text.size() && fits(hi)) {
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The longest front part of `text` (at least one character) that fits.
std::size_t fitting_prefix(std::string_view text, float max_width, const MeasureText& measure) {
  Boundaries b{text};
  const std::size_t k = most_that_fit(
      b, 1, [&](std::size_t n) { return measure(text.substr(0, b(n))) <= max_width; });
  return b(k);
}

void wrap_part(std::string_view part, float max_width, std::size_t max_lines,
               const MeasureText& measure, std::vector<std::string>& out) {
  std::vector<std::size_t> starts;  // offset of each line's first character
  std::vector<std::string_view> lines;
  std::size_t start = 0, end = 0, pos = 0;  // the open line is part[start, end)
  max_lines = std::max<std::size_t>(max_lines, 1);
  // One line past the bound is enough to know that the last one is cut.
  while (pos < part.size() && lines.size() <= max_lines) {
    std::size_t word = part.find_first_not_of(' ', pos);
    if (word == std::string_view::npos) break;
    if (end == start) start = end = word;
    const std::size_t word_end = std::min(part.find(' ', word), part.size());
    if (measure(part.substr(start, word_end - start)) <= max_width) {
      end = pos = word_end;
      continue;
    }
    if (end > start) {  // the word goes to a line of its own
      starts.push_back(start);
      lines.push_back(part.substr(start, end - start));
      start = end = pos = word;
      continue;
    }
    // A word wider than a line: as much of it as fits.
    const std::size_t cut =
        word + fitting_prefix(part.substr(word, word_end - word), max_width, measure);
    starts.push_back(start);
    lines.push_back(part.substr(start, cut - start));
    start = end = pos = cut;
  }
  if (end > start || lines.empty()) {
    starts.push_back(start);
    lines.push_back(part.substr(start, end - start));
  }
  const std::size_t kept = std::min(lines.size(), max_lines);
  for (std::size_t i = 0; i < kept; ++i) {
    if (i + 1 == max_lines && lines.size() > max_lines) {
      out.push_back(cut_to_width(trim_end(part.substr(starts[i])), max_width, measure));
    } else {
      out.emplace_back(lines[i]);
    }
  }
}

}  // namespace

std::string cut_to_width(std::string_view text, float max_width, const MeasureText& measure) {
  if (measure(text) <= max_width) return std::string(text);
  Boundaries b{text};
  const auto with_dots = [&](std::size_t k) {
    return std::string(trim_end(text.substr(0, b(k)))) + "...";
  };
  return with_dots(
      most_that_fit(b, 0, [&](std::size_t k) { return measure(with_dots(k)) <= max_width; }));
}

std::vector<std::string> wrap_lines(std::string_view text, float max_width, std::size_t max_lines,
                                    const MeasureText& measure) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t newline = text.find('\n');
    wrap_part(text.substr(0, newline), max_width, max_lines, measure, out);
    if (newline == std::string_view::npos) return out;
    text.remove_prefix(newline + 1);
  }
}

}  // namespace corvind::ui
