// Fitting texts into their boxes on screen: cutting a line to a width with
// "...", and wrapping a text into a bounded number of lines. Pure functions of
// the text, the width and a measure of a line's width (the font's, in the
// window; any function in tests): any thread, no Dear ImGui state.
//
// Texts from outside reach the window already bounded to one line of a few
// hundred characters (core/text.h, one_line); these keep every text, ours and
// theirs, inside the box it is drawn in.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvind::ui {

using MeasureText = std::function<float(std::string_view)>;

// `text` when it measures at most `max_width`; else its longest front part,
// cut on a character boundary and without trailing spaces, that still
// measures at most `max_width` followed by "...".
std::string cut_to_width(std::string_view text, float max_width, const MeasureText& measure);

// `text` broken into lines no wider than `max_width`: at each "\n", and else at
// the last space that lets a line fit (a word wider than a line is broken
// between characters). Each "\n"-separated part keeps at most `max_lines`
// lines (at least one); the last line of a part that holds more is that
// line and what follows it, cut with "...". An empty text is one empty line.
std::vector<std::string> wrap_lines(std::string_view text, float max_width, std::size_t max_lines,
                                    const MeasureText& measure);

}  // namespace corvind::ui
