// Colours as the launcher's design gives them (8-bit sRGB, unmultiplied alpha)
// and as Dear ImGui must receive them so that the screen shows the design.
// Pure functions, any thread.
//
// The design's colours are meant to be blended premultiplied, each channel taken
// to linear light, multiplied by alpha and taken back to sRGB: on screen a
// colour c with alpha a gives P + dst * (1 - a), P = srgb(linear(c) * a).
// Dear ImGui blends straight alpha, c' * a + dst * (1 - a), so a translucent
// colour is handed over as c' = P / a. Where P / a is beyond 255 (a bright colour
// at low alpha brightens more than straight alpha can), the colour is kept
// premultiplied and painted with premultiplied blending (see paint.h).
#pragma once

#include <imgui.h>

#include <cstdint>

namespace corvind::ui {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};

// A colour ready for a draw list.
struct Colour {
  ImU32 value = 0;             // IM_COL32 order
  bool premultiplied = false;  // value holds P and needs premultiplied blending
  bool operator==(const Colour&) const = default;
};

// The premultiplied sRGB colour of a design colour: what reaches the screen
// over black.
Rgba8 premultiply(Rgba8 c);

// The design colour converted once for Dear ImGui.
Colour screen_colour(Rgba8 c);

constexpr Colour opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Colour{IM_COL32(r, g, b, 255), false};
}

// The dark copy that carries a text's shadow: each channel shifted right by two
// bits, alpha opaque.
constexpr Rgba8 shadow_of(Rgba8 c) {
  return Rgba8{static_cast<std::uint8_t>(c.r >> 2), static_cast<std::uint8_t>(c.g >> 2),
               static_cast<std::uint8_t>(c.b >> 2), 255};
}

}  // namespace corvind::ui
