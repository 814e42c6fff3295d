/*
 * Converts the design's colours into what Dear ImGui blends. premultiply takes each channel into
 * linear light with the toolkit's 8-bit sRGB curves, scales it by alpha and takes it back to sRGB.
 * screen_colour divides that result by alpha again for straight-alpha blending, and keeps the
 * premultiplied value, flagged, when the quotient would pass 255. Opaque and fully transparent
 * colours are returned as given.
 */
#include "ui/colour.h"

#include <cmath>

namespace corvind::ui {

namespace {

// The sRGB transfer curves in the 8-bit forms the design's toolkit uses.
float linear_from_srgb(std::uint8_t s) {
  const float f = static_cast<float>(s);
  // Codes up to 10 take the straight segment of the curve and the rest take the power segment, so
  // dark channels stay exact.
  if (f <= 10.0f) return f / 3294.6f;
  return std::pow((f + 14.025f) / 269.025f, 2.4f);
}

std::uint8_t srgb_from_linear(float l) {
  // Non-positive light gives 0 and light above 1 gives 255, so the cast never wraps; the added 0.5
  // rounds to nearest.
  if (l <= 0.0f) return 0;
  if (l <= 0.0031308f) return static_cast<std::uint8_t>(3294.6f * l + 0.5f);
  if (l <= 1.0f)
    return static_cast<std::uint8_t>(269.025f * std::pow(l, 1.0f / 2.4f) - 14.025f + 0.5f);
  return 255;
}

}  // namespace

Rgba8 premultiply(Rgba8 c) {
  if (c.a == 255) return c;
  // Zero alpha always yields all-zero channels, whatever the colour.
  if (c.a == 0) return Rgba8{0, 0, 0, 0};
  const float a = static_cast<float>(c.a) / 255.0f;
  return Rgba8{srgb_from_linear(linear_from_srgb(c.r) * a),
               srgb_from_linear(linear_from_srgb(c.g) * a),
               srgb_from_linear(linear_from_srgb(c.b) * a), c.a};
}

Colour screen_colour(Rgba8 c) {
  // These two alphas need no conversion: straight and premultiplied blending agree at 255, and at
  // 0 nothing is drawn.
  if (c.a == 255 || c.a == 0) return Colour{IM_COL32(c.r, c.g, c.b, c.a), false};
  const Rgba8 p = premultiply(c);
  const auto unpremultiply = [&](std::uint8_t v) {
    return std::lround(static_cast<double>(v) * 255.0 / static_cast<double>(c.a));
  };
  const long r = unpremultiply(p.r), g = unpremultiply(p.g), b = unpremultiply(p.b);
  // White at alpha 40 premultiplies to 110, and 110 × 255 / 40 ≈ 701, so the value stays 110 and
  // is flagged premultiplied.
  if (r > 255 || g > 255 || b > 255) return Colour{IM_COL32(p.r, p.g, p.b, p.a), true};
  // Dark panel fill {12,12,14,150} premultiplies to {7,7,9}; 7 × 255 / 150 ≈ 11.9 → 12 and 9 × 255
  // / 150 ≈ 15.3 → 15, so it is handed over as {12,12,15,150}.
  return Colour{IM_COL32(r, g, b, c.a), false};
}

}  // namespace corvind::ui
