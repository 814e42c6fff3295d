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

// The height of the rows' viewport: the rows' own height when it fits in
// `room`, else `room`, and never less than one row, so that a row can always
// be reached.
float rows_viewport_height(float rows_height, float room, float row_height);

// The thumb of a scroll indicator along `track` (as high as the viewport) for
// `content` seen through it, scrolled down by `scroll`: proportional to the
// share that shows, at least `min_height`. Empty when everything shows.
ImRect scroll_thumb(const ImRect& track, float content, float scroll, float min_height);

}  // namespace corvind::ui
