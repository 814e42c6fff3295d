/*
 * Builds the dark and light theme colours: panel, strip and overlay fills go through
 * screen_colour, while text and error colours stay plain Rgba8 values.
 */
#include "ui/palette.h"

namespace corvind::ui {

namespace {

Palette make(bool dark) {
  Palette p;
  if (dark) {
    // Only the dark theme keeps text_shadow on; the light theme turns it off explicitly, although
    // the field defaults to true.
    p.text_shadow = true;
    p.panel_fill = screen_colour({12, 12, 14, 150});
    p.panel_light = screen_colour({255, 255, 255, 40});
    p.panel_dark = screen_colour({0, 0, 0, 120});
    p.text = {255, 255, 255};
    p.text_dim = {170, 170, 170};
    p.overlay = screen_colour({0, 0, 0, 110});
    p.error = {255, 85, 85};
  } else {
    p.text_shadow = false;
    p.panel_fill = screen_colour({198, 198, 198, 225});
    p.panel_light = screen_colour({255, 255, 255});
    p.panel_dark = screen_colour({85, 85, 85});
    p.text = {63, 63, 63};
    p.text_dim = {90, 90, 90};
    p.overlay = screen_colour({255, 255, 255, 30});
    p.error = {170, 0, 0};
  }
  return p;
}

}  // namespace

Palette palette(bool dark) {
  // Converted once: the conversion takes powers, the frame should not.
  static const Palette dark_palette = make(true);
  static const Palette light_palette = make(false);
  return dark ? dark_palette : light_palette;
}

}  // namespace corvind::ui
