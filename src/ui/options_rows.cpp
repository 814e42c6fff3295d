#include "ui/options_rows.h"

#include <algorithm>

namespace corvind::ui {

float panel_room(const ImRect& window, float s, float mid_line) {
  const float footer_top = window.Max.y - 30 * s;
  return std::max(2 * (footer_top - kPanelClearance * s - mid_line), 0.0f);
}

float rows_viewport_height(float rows_height, float room, float row_height) {
  if (rows_height <= room) return rows_height;
  return std::min(std::max(room, row_height), rows_height);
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
