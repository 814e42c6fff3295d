// The signed-in player's skin as a small 3-D figure: the six boxes of the player
// model with their overlay layers, turned by a yaw, seen slightly from above,
// projected without perspective, back faces culled, sorted back to front and
// painted as one textured mesh (no depth buffer, no lighting). GUI thread only,
// inside a frame; skin_quads is pure.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

#include <array>
#include <vector>

namespace corvind::ui {

// One kept face: corners in skin pixels after the turn and the tilt (x right, y
// up, in corner order), its depth key and its texture rectangle in 0-1 units.
struct SkinQuad {
  std::array<ImVec2, 4> corners;
  float depth = 0.0f;  // sum of the four tilted z values; larger is nearer
  ImVec4 uv;           // left, top, right, bottom
};

// Faces facing the viewer, farthest first. A texture twice as wide as high is
// the old 64 x 32 layout: left limbs reuse the right ones and only the head has
// an overlay.
std::vector<SkinQuad> skin_quads(float texture_width, float texture_height, bool slim, float yaw);

// Paints the figure centred in `rect`, round(4 s) points per skin pixel.
void draw_skin_preview(ImDrawList* list, const ImRect& rect, ImTextureID texture,
                       const ImVec2& texture_size, bool slim, float yaw, float s);

}  // namespace corvind::ui
