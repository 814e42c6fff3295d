// Flat shapes the pixel widgets are made of, and how they reach a draw list.
// GUI thread only, inside a frame.
#pragma once

#include <imgui.h>

#include <span>

#include "ui/colour.h"

namespace corvind::ui {

// A filled rectangle without rounding or outline, or, with a texture, a
// textured rectangle tinted by `colour`.
struct Shape {
  ImVec2 min;
  ImVec2 max;
  Colour colour;
  ImTextureID texture = nullptr;
  ImVec2 uv_min{0, 0};
  ImVec2 uv_max{1, 1};
};

// Adds the shapes in order. A run of premultiplied colours is drawn between two
// draw-list callbacks that switch OpenGL to premultiplied blending and back.
void paint(ImDrawList* list, std::span<const Shape> shapes);

// The callback that switches to premultiplied blending (ONE, ONE_MINUS_SRC_ALPHA);
// ImDrawCallback_ResetRenderState switches back. Exposed for tests that read
// draw lists.
void premultiplied_blending(const ImDrawList* list, const ImDrawCmd* cmd);

}  // namespace corvind::ui
