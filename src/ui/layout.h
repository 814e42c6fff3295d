// The arithmetic of the window's layout: the UI scale and its units, the cover
// crop of the background, the places of the logo, the card, the ad box, the
// toggles and the footer, the memory slider's mapping, the icon grids and the
// shortening of a long folder path. Pure functions of the window rectangle and
// the values they are given: any thread, no Dear ImGui state, no drawing.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "ui/colour.h"

namespace corvind::ui {

// s: the window measured against the 960 x 600 design surface, clamped to
// 0.8 .. 1.6; e: the art-pixel unit; c: the cell of the icon grids.
struct Scale {
  float s = 1.0f;
  float e = 2.0f;
  float c = 3.0f;
};
Scale ui_scale(float width, float height);

// The part of a picture of aspect `picture_aspect` (width / height) that covers
// a window of `width` x `height` without distortion, in texture coordinates:
// equal strips are cut from both sides of the longer direction.
ImRect cover_crop(float picture_aspect, float width, float height);

inline constexpr float kColumnWidth = 230.0f;  // times s
inline constexpr float kPanelWidth = 254.0f;   // times s

float column_centre_x(const ImRect& window);
// 294 s wide, centred over the column, 12 s below the top edge.
ImRect logo_rect(const ImRect& window, float s, float logo_width, float logo_height);
// Halfway between the logo's bottom edge and the top of the footer.
float card_mid_line(const ImRect& window, float s, float logo_bottom);
// The tallest card whose panel stays between the logo and the footer.
float card_height_limit(const ImRect& window, float s, float logo_bottom);
// The frosted panel behind the card: 254 s wide, at least 300 s high.
ImRect card_panel_rect(const ImRect& window, float s, float mid_line, float measured_height);

ImRect ad_box_rect(const ImRect& window, float s);
// The area inside the ad box's frame that its picture is fitted into.
ImRect ad_inner_rect(const ImRect& box, float s, float e);
// A picture of `size` scaled to fit `area` whole, aspect kept, centred.
ImRect fit_picture(const ImRect& area, ImVec2 size);
ImRect theme_toggle_rect(const ImRect& window, float s);
ImRect video_toggle_rect(const ImRect& window, float s);
ImRect footer_rect(const ImRect& window, float s);
// The social button of link k (0: X, 1: GitHub, 2: Discord).
ImRect social_button_rect(const ImRect& window, float s, int k);

// The ad box shows the event's picture, else the right ad, else the left one;
// none means the placeholder.
const Ad* chosen_ad(const std::optional<Ad>& event_ad, const std::array<std::optional<Ad>, 2>& ads);

// The memory slider: a pointer at `x` on a track from `left`, `width` wide,
// chooses 2 .. 16 GB in whole steps, as megabytes.
std::uint32_t slider_ram_mb(float x, float left, float width);
// The whole gigabytes the label shows (not clamped).
std::uint32_t ram_label_gb(std::uint32_t ram_mb);
// Left edge of the knob (8 e wide) for a memory setting.
float knob_left(std::uint32_t ram_mb, float left, float width, float e);

// A folder text shortened from the front, "..." followed by its tail, until it
// measures at most `max_width`; texts of fewer than five characters stay.
std::string shorten_path(std::string text, float max_width,
                         const std::function<float(std::string_view)>& measure);

// Characters (Unicode scalar values) of UTF-8 text; a stray byte counts as one.
std::size_t char_count(std::string_view text);
// Bytes of the first character of UTF-8 text (1 for a stray byte, 0 when empty).
std::size_t first_char_size(std::string_view text);

// The 8 x 8 icons of the two toggles: rows top to bottom, '.' an empty cell.
using IconGrid = std::array<std::string_view, 8>;
enum class Icon { Moon, Sun, Pause, Play };
const IconGrid& icon_grid(Icon icon);
Rgba8 icon_cell_colour(Icon icon, char cell);
// The filled cells of an icon whose 8 c square is centred on `button`.
struct IconCell {
  ImRect rect;
  Rgba8 colour;
};
std::vector<IconCell> icon_cells(Icon icon, const ImRect& button, float c);

}  // namespace corvind::ui
