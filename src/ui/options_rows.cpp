/*
 * Pure layout arithmetic for the options overlay: panel_room bounds the panel's height, rows_shown
 * turns that room into a count of whole rows, first_row clamps a scroll to that count, and
 * scroll_thumb places the indicator.
 */
#include "ui/options_rows.h"

#include <algorithm>
#include <cmath>

namespace corvind::ui {

float panel_room(const ImRect& window, float s, float mid_line) {
  const float footer_top = window.Max.y - 30 * s;
  return std::max(2 * (footer_top - kPanelClearance * s - mid_line), 0.0f);
}

int rows_shown(int count, float room, float pitch, float space) {
  // Adding one `space` counts the last row without its gap: room 90, pitch 32 and space 6 give
  // floor(96 / 32) = 3; a pitch of zero or less shows every row.
  const int fit = pitch > 0 ? static_cast<int>(std::floor((room + space) / pitch)) : count;
  return std::clamp(fit, std::min(count, 1), count);
}

int first_row(float scroll, int count, int shown) {
  const int last = std::max(count - shown, 0);
  return std::clamp(static_cast<int>(std::lround(scroll)), 0, last);
}

ImRect scroll_thumb(const ImRect& track, float content, float scroll, float min_height) {
  const float view = track.GetHeight();
  if (content <= view || view <= 0) return ImRect(track.Min, track.Min);
  const float height = std::min(std::max(view * view / content, min_height), view);
  const float t = std::clamp(scroll / (content - view), 0.0f, 1.0f);
  const float top = track.Min.y + (view - height) * t;
  return ImRect(track.Min.x, top, track.Max.x, top + height);
}

}  // namespace corvind::ui
