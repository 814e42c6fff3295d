// Dear ImGui without a window or a renderer, for tests: a context with the
// launcher's fonts baked, a display size, and frames that end in draw data to
// read. Input is fed through the context's ImGuiIO between frames. One
// HeadlessGui at a time per thread; it makes its context current.
#pragma once

#include <imgui.h>

#include <string_view>
#include <vector>

#include "ui/fonts.h"

namespace corvind::ui::testing {

struct HeadlessGui {
  // Latin-1 unless asked: the window's first atlas, and what most tests draw;
  // every glyph of the font takes far longer to bake.
  explicit HeadlessGui(ImVec2 display = ImVec2(960, 600), float scale = 1.0f,
                       Glyphs glyphs = Glyphs::Latin1);
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // Bakes the fonts for another UI scale (between frames).
  void set_scale(float scale);

  // NewFrame, then a borderless window covering the display, without padding,
  // for the code under test to draw into.
  void begin_frame(float seconds = 1.0f / 60.0f);
  // Ends that window and renders: the frame's draw data.
  ImDrawData* end_frame();

  // A bare frame, for code that opens its own windows (the App's update).
  void new_frame(float seconds = 1.0f / 60.0f);
  ImDrawData* render();

  // The draw list of the covering window of the frame being drawn.
  ImDrawList* draw_list() const;

  // Input for the next frame.
  void mouse_at(ImVec2 position);
  void mouse_button(int button, bool down);
  // Wheel notches, positive away from the player (up).
  void mouse_wheel(float notches);
  void type_text(std::string_view utf8);
  // Keys are indexed by their ImGuiKey value (the context's key map is the
  // identity).
  void key(ImGuiKey key, bool down);

  ImGuiContext* context = nullptr;
  Glyphs glyphs;
};

// Every vertex colour of a draw list, in order.
std::vector<ImU32> vertex_colours(const ImDrawList* list);

// Axis-aligned quads a list holds (four vertices, two triangles each), as
// AddRectFilled, AddImage and text glyphs make them.
struct DrawnQuad {
  ImVec2 min, max;
  ImVec2 uv_min, uv_max;
  ImU32 colour;
  ImTextureID texture;
};
std::vector<DrawnQuad> drawn_quads(const ImDrawList* list);

}  // namespace corvind::ui::testing
