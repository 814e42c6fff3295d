#include "ui/text_fit.h"

#include <algorithm>

#include "ui/layout.h"

namespace corvind::ui {

namespace {

// Byte offsets of the character boundaries of `text`, 0 and its size included.
std::vector<std::size_t> boundaries(std::string_view text) {
  std::vector<std::size_t> at{0};
  for (std::size_t i = 0; i < text.size();) {
    i += first_char_size(text.substr(i));
    at.push_back(i);
  }
  return at;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The longest front part of `text` (at least one character) that fits.
std::size_t fitting_prefix(std::string_view text, float max_width, const MeasureText& measure) {
  const std::vector<std::size_t> at = boundaries(text);
  std::size_t lo = 1, hi = at.size() - 1;  // indices into `at`; `lo` is kept
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measure(text.substr(0, at[mid])) <= max_width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return at[lo];
}

void wrap_part(std::string_view part, float max_width, std::size_t max_lines,
               const MeasureText& measure, std::vector<std::string>& out) {
  std::vector<std::size_t> starts;  // offset of each line's first character
  std::vector<std::string_view> lines;
  std::size_t start = 0, end = 0, pos = 0;  // the open line is part[start, end)
  while (pos < part.size()) {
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
  max_lines = std::max<std::size_t>(max_lines, 1);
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
  const std::vector<std::size_t> at = boundaries(text);
  const auto with_dots = [&](std::size_t k) {
    return std::string(trim_end(text.substr(0, at[k]))) + "...";
  };
  std::size_t lo = 0, hi = at.size() - 1;  // with_dots(lo) is the answer so far
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measure(with_dots(mid)) <= max_width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return with_dots(lo);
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
