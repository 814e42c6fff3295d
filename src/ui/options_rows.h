// The arithmetic of the options overlay's room in the window and of its
// scrolling optional-mod rows: how tall the frosted panel may grow, how much
// of the rows shows at once and where the scroll thumb stands. Pure functions
// of the values they are given: any thread, no Dear ImGui state, no drawing.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

namespace corvind::ui {

// Space kept between the panel and the logo above it, and the footer below (times s).
inline constexpr float kPanelClearance = 8.0f;

// The height the frosted panel may take without leaving the window: centred on
// the card's mid-line (halfway between the logo and the footer), it keeps
// kPanelClearance · s from both.
float panel_room(const ImRect& window, float s, float mid_line);

// How many of `count` rows show at once: all when they fit in `room`, else as
// many whole ones as fit, and never less than one, so that a row can always be
// reached. A row takes `pitch` with the space under it, the last one `space` less.
int rows_shown(int count, float room, float pitch, float space);

// The first row that shows, for a scroll of `scroll` rows (turned by the wheel,
// a row a notch, fractions from a touchpad adding up): whole rows only, and
// never past the point where the last row shows at the bottom.
int first_row(float scroll, int count, int shown);

// The thumb of a scroll indicator along `track` (as high as the viewport) for
// `content` seen through it, scrolled down by `scroll`: proportional to the
// share that shows, at least `min_height`. Empty when everything shows.
ImRect scroll_thumb(const ImRect& track, float content, float scroll, float min_height);

}  // namespace corvind::ui
