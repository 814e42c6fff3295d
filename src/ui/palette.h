// The colours of the two themes, converted for Dear ImGui once (see colour.h).
// Plain values, built on the GUI thread every frame from the theme setting.
#pragma once

#include "ui/colour.h"

namespace corvind::ui {

struct Palette {
  bool text_shadow = true;  // texts carry a dark copy (shadow_text)
  Colour panel_fill;        // face of the panels over the blurred background
  Colour panel_light;       // highlight strips of pixel frames
  Colour panel_dark;        // shadow strips of pixel frames
  Rgba8 text;               // primary text (opaque; shadows derive from it)
  Rgba8 text_dim;           // secondary text
  Colour overlay;           // tint over the background picture
  Rgba8 error;              // error text
};

Palette palette(bool dark);

}  // namespace corvind::ui
