/*
 * Computes the launcher window's geometry from the window rectangle and the scale s. ui_scale
 * derives s and its units, and the rectangle functions place each element against the window's
 * edges or the column centre. The card functions take the logo's bottom edge, so logo_rect is
 * computed first. The slider helpers map a pointer to whole gigabytes and map a setting back to a
 * knob position. The UTF-8 helpers let shorten_path cut whole characters, and the icon functions
 * turn 8 x 8 character grids into coloured cell rectangles.
 */
#include "ui/layout.h"

#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace corvind::ui {

Scale ui_scale(float width, float height) {
  // The relatively shorter side decides: 1920 x 600 gives min(2, 1) = 1, and 600 x 400 gives
  // 0.625, which is raised to 0.8.
  const float s = std::clamp(std::min(width / 960.0f, height / 600.0f), 0.8f, 1.6f);
  return Scale{s, art_unit(s), icon_cell(s)};
}

ImRect cover_crop(float a, float width, float height) {
  const float r = width / height;
  // The picture is relatively wider, so the centred fraction r / a of its width is kept: a = 2, r
  // = 1 keeps x from 0.25 to 0.75.
  if (a >= r) return ImRect((1 - r / a) / 2, 0, (1 + r / a) / 2, 1);
  return ImRect(0, (1 - a / r) / 2, 1, (1 + a / r) / 2);
}

float column_centre_x(const ImRect& w) {
  // A quarter of the width from the left edge is the middle of the left half: 240 in a 960-wide
  // window.
  return w.Min.x + w.GetWidth() / 4;
}

ImRect logo_rect(const ImRect& w, float s, float logo_width, float logo_height) {
  const float width = (kPanelWidth + 40) * s;
  // The logo's own aspect gives the height, so it never stretches.
  const float height = width * logo_height / logo_width;
  const float x = column_centre_x(w) - width / 2;
  const float y = w.Min.y + 12 * s;
  return ImRect(x, y, x + width, y + height);
}

float card_mid_line(const ImRect& w, float s, float logo_bottom) {
  // 30 s is the footer's height, the same figure footer_rect uses.
  return (logo_bottom + w.Max.y - 30 * s) / 2;
}

float card_height_limit(const ImRect& w, float s, float logo_bottom) {
  return w.Max.y - 30 * s - logo_bottom;
}

ImRect card_panel_rect(const ImRect& w, float s, float mid, float measured) {
  const float half_w = kPanelWidth * s / 2;
  // The panel is centred on mid and never shorter than 300 s, so a taller card grows it equally up
  // and down.
  const float half_h = std::max(measured, 300 * s) / 2;
  const float x = column_centre_x(w);
  return ImRect(x - half_w, mid - half_h, x + half_w, mid + half_h);
}

ImRect ad_box_rect(const ImRect& w, float s) {
  return ImRect(w.Max.x - 256 * s, w.Min.y + 56 * s, w.Max.x - 16 * s, w.Min.y + 216 * s);
}

ImRect ad_inner_rect(const ImRect& b, float s, float e) {
  // This leaves a frame of 3 e on every side plus a 20 s strip at the bottom: 216 - 6 - 20 = 190.
  return ImRect(b.Min.x + 3 * e, b.Min.y + 3 * e, b.Max.x - 3 * e, b.Max.y - 3 * e - 20 * s);
}

ImRect fit_picture(const ImRect& area, ImVec2 size) {
  // The smaller ratio makes both sides fit: 400 x 100 in 200 x 100 gives k = 0.5, a 200 x 50
  // picture.
  const float k = std::min(area.GetWidth() / size.x, area.GetHeight() / size.y);
  const ImVec2 half(size.x * k / 2, size.y * k / 2);
  const ImVec2 c = area.GetCenter();
  return ImRect(c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y);
}

ImRect theme_toggle_rect(const ImRect& w, float s) {
  return ImRect(w.Max.x - 46 * s, w.Min.y + 16 * s, w.Max.x - 16 * s, w.Min.y + 46 * s);
}

ImRect video_toggle_rect(const ImRect& w, float s) {
  return ImRect(w.Max.x - 82 * s, w.Min.y + 16 * s, w.Max.x - 52 * s, w.Min.y + 46 * s);
}

ImRect footer_rect(const ImRect& w, float s) {
  return ImRect(w.Min.x, w.Max.y - 30 * s, w.Max.x, w.Max.y);
}

ImRect social_button_rect(const ImRect& w, float s, int k) {
  // A 28 s pitch is a 22 s button plus a 6 s gap; the y line centres each button 15 s above the
  // bottom.
  const float x = w.Min.x + 8 * s + static_cast<float>(k) * 28 * s;
  const float y = w.Max.y - 15 * s - 11 * s;
  return ImRect(x, y, x + 22 * s, y + 22 * s);
}

const Ad* chosen_ad(const std::optional<Ad>& event_ad,
                    const std::array<std::optional<Ad>, 2>& ads) {
  // The pointer points into the arguments and is valid only while they live.
  if (event_ad) return &*event_ad;
  if (ads[1]) return &*ads[1];
  if (ads[0]) return &*ads[0];
  return nullptr;
}

std::uint32_t slider_ram_mb(float x, float left, float width) {
  const float t = std::clamp((x - left) / width, 0.0f, 1.0f);
  // t from 0 to 1 maps to 2 .. 16 GB, and round takes halves away from zero: t = 0.25 gives 5.5,
  // then 6 GB, which is 6144.
  return static_cast<std::uint32_t>(std::round(14 * t + 2)) * 1024;
}

std::uint32_t ram_label_gb(std::uint32_t ram_mb) {
  return ram_mb / 1024;
}

float knob_left(std::uint32_t ram_mb, float left, float width, float e) {
  // A stored value outside 2 .. 16 GB pins the knob at an end: 3000 MB reads as 2 GB and sits at
  // the left.
  const auto k = static_cast<float>(std::clamp<std::uint32_t>(ram_label_gb(ram_mb), 2, 16));
  // The knob's 8 e width comes off the track, so at 16 GB its right edge meets the track's end.
  return left + (width - 8 * e) * (k - 2) / 14;
}

std::size_t first_char_size(std::string_view t) {
  if (t.empty()) return 0;
  const auto lead = static_cast<unsigned char>(t[0]);
  // Lead bytes from 0x80 to 0xBF are stray continuation bytes and count as one byte.
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  n = std::min(n, t.size());
  for (std::size_t i = 1; i < n; ++i) {
    // A non-continuation byte ends the character early, so a broken sequence never swallows the
    // next character.
    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) return i;
  }
  return n;
}

std::size_t char_count(std::string_view t) {
  std::size_t n = 0;
  while (!t.empty()) {
    t.remove_prefix(first_char_size(t));
    ++n;
  }
  return n;
}

std::string shorten_path(std::string text, float max_width,
                         const std::function<float(std::string_view)>& measure) {
  // Each pass strips the dots, drops one more leading character and puts the dots back; it stops
  // at four characters, such as "...f".
  while (measure(text) > max_width && char_count(text) >= 5) {
    std::string_view rest = text;
    while (rest.starts_with("...")) rest.remove_prefix(3);
    rest.remove_prefix(first_char_size(rest));
    text = "..." + std::string(rest);
  }
  return text;
}

namespace {

constexpr IconGrid kMoon = {"........", ".mmmmmm.", ".mcmmmm.", ".mmmmcm.",
                            ".mmcmmm.", ".mmmmmm.", ".mcmmcm.", "........"};
constexpr IconGrid kSun = {"oooooooo", "oyyyyyyo", "oywwwwyo", "oywwwwyo",
                           "oywwwwyo", "oywwwwyo", "oyyyyyyo", "oooooooo"};
constexpr IconGrid kPause = {"........", ".ww..ww.", ".ww..ww.", ".ww..ww.",
                             ".ww..ww.", ".ww..ww.", ".ww..ww.", "........"};
constexpr IconGrid kPlay = {"..w.....", "..ww....", "..www...", "..wwww..",
                            "..wwww..", "..www...", "..ww....", "..w....."};

}  // namespace

const IconGrid& icon_grid(Icon icon) {
  switch (icon) {
    case Icon::Moon:
      return kMoon;
    case Icon::Sun:
      return kSun;
    case Icon::Pause:
      return kPause;
    case Icon::Play:
      break;
  }
  // Play and any value outside the enum fall through to here, so a grid is always returned.
  return kPlay;
}

Rgba8 icon_cell_colour(Icon icon, char cell) {
  switch (icon) {
    case Icon::Moon:
      // Any moon cell other than 'm' gets the darker colour.
      return cell == 'm' ? Rgba8{222, 222, 205} : Rgba8{160, 160, 145};
    case Icon::Sun:
      if (cell == 'o') return {255, 170, 0};
      if (cell == 'y') return {255, 221, 51};
      return {255, 250, 200};
    case Icon::Pause:
    case Icon::Play:
      break;
  }
  return {255, 255, 255};
}

std::vector<IconCell> icon_cells(Icon icon, const ImRect& button, float c) {
  const ImVec2 centre = button.GetCenter();
  // The origin lies 4 cells up and left of the centre: with c = 3 on a 0..30 button it is 3, and
  // the first pause cell sits at 6.
  const ImVec2 origin(centre.x - 4 * c, centre.y - 4 * c);
  std::vector<IconCell> cells;
  const IconGrid& grid = icon_grid(icon);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const char ch = grid[row][col];
      // Empty cells add nothing, so the vector holds only the filled cells, 24 for pause.
      if (ch == '.') continue;
      const ImVec2 at(origin.x + col * c, origin.y + row * c);
      cells.push_back({ImRect(at.x, at.y, at.x + c, at.y + c), icon_cell_colour(icon, ch)});
    }
  }
  return cells;
}

}  // namespace corvind::ui
