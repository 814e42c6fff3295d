/*
 * Tests the pixel-art widgets. Frame geometry is checked both as rectangles and through a small
 * rasteriser that shows which strip wins at each point. The unit, colour and font-size rules are
 * checked against worked numbers. pixel_button and shadow_text are drawn in a headless GUI, and
 * their draw-list vertices are inspected for colours, shadow offsets and centring. framed_image's
 * UV mapping and paint's blend-switch fencing are also checked.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "ui/fonts.h"
#include "ui/testing/headless.h"
#include "ui/testing/rect_values.h"

namespace corvind::ui {
namespace {

using testing::drawn_quads;
using testing::HeadlessGui;
using testing::vertex_colours;

using testing::of;
using testing::R;

// Four distinct colours mean each rasterised point tells which strip painted it last.
constexpr Colour kTestFace = opaque(1, 1, 1), kTestLight = opaque(2, 2, 2),
                 kTestDark = opaque(3, 3, 3), kTestLine = opaque(4, 4, 4);

// The colour that ends up at each whole point, painting in order.
std::vector<ImU32> rasterise(std::span<const Shape> shapes, int w, int h) {
  // Zero marks a point no shape covers.
  std::vector<ImU32> grid(static_cast<std::size_t>(w) * h, 0);
  for (const Shape& s : shapes) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Points are sampled at their centres and must lie strictly inside. So a shape spanning
        // 0..2 covers points 0 and 1. Later shapes overwrite earlier ones, as in painting order.
        if (x + 0.5f > s.min.x && x + 0.5f < s.max.x && y + 0.5f > s.min.y && y + 0.5f < s.max.y) {
          grid[static_cast<std::size_t>(y) * w + x] = s.colour.value;
        }
      }
    }
  }
  return grid;
}

TEST(PixelFrame, NineRectanglesInPaintingOrder) {
  // With u = 2 on 10..110 × 20..60, the face is the inset 12..108 × 22..58.
  const auto shapes =
      pixel_frame(ImRect(10, 20, 110, 60), 2, kTestFace, kTestLight, kTestDark, kTestLine);
  // Trace: the top outline is y 20..22 and the bottom is y 58..60. The side outlines fill x 10..12
  // and 108..110 between them. The top highlight is y 22..24 and the left highlight is x 12..14.
  // The shadows are y 56..58 and x 106..108.
  const R want[] = {{10, 20, 110, 22},  {10, 58, 110, 60}, {10, 22, 12, 58},
                    {108, 22, 110, 58}, {12, 22, 108, 58}, {12, 22, 108, 24},
                    {12, 22, 14, 58},   {12, 56, 108, 58}, {106, 22, 108, 58}};
  const Colour colours[] = {kTestLine,  kTestLine,  kTestLine, kTestLine, kTestFace,
                            kTestLight, kTestLight, kTestDark, kTestDark};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(of(shapes[i]), want[i]) << "rectangle " << i + 1;
    EXPECT_EQ(shapes[i].colour, colours[i]) << "rectangle " << i + 1;
    EXPECT_EQ(shapes[i].texture, nullptr);
  }
}

TEST(PixelFrame, WhatShowsOnScreen) {
  // 4u wide: the left highlight and the right shadow meet, no face remains.
  {
    // Across 8 points, the inner area is x 2..6. The left highlight takes 2..4 and the right
    // shadow takes 4..6, so the face is covered on every row.
    const auto shapes =
        pixel_frame(ImRect(0, 0, 8, 12), 2, kTestFace, kTestLight, kTestDark, kTestLine);
    const auto grid = rasterise(shapes, 8, 12);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), kTestFace.value), 0);
  }
  // The shadow strips cover the highlight at the top-right and bottom-left
  // inner corners; the outline is one unit all round.
  const auto shapes =
      pixel_frame(ImRect(0, 0, 12, 12), 2, kTestFace, kTestLight, kTestDark, kTestLine);
  const auto grid = rasterise(shapes, 12, 12);
  auto at = [&](int x, int y) { return grid[static_cast<std::size_t>(y) * 12 + x]; };
  EXPECT_EQ(at(0, 5), kTestLine.value);
  EXPECT_EQ(at(11, 5), kTestLine.value);
  EXPECT_EQ(at(5, 0), kTestLine.value);
  EXPECT_EQ(at(5, 11), kTestLine.value);
  EXPECT_EQ(at(2, 2), kTestLight.value);  // top-left inner corner
  // The top highlight spans x 2..10 at y 2..4, and the right shadow (x 8..10), painted later,
  // takes point 9.
  EXPECT_EQ(at(9, 2), kTestDark.value);   // top-right: shadow over highlight
  EXPECT_EQ(at(2, 9), kTestDark.value);   // bottom-left: shadow over highlight
  EXPECT_EQ(at(9, 9), kTestDark.value);
  EXPECT_EQ(at(5, 5), kTestFace.value);
}

TEST(PixelWidgets, UnitAndIconCell) {
  struct Case {
    float s, unit, cell;
  };
  // Traces: at s = 1.25, round(2.5) = 3 and round(3.75) = 4. At s = 1.5, round(4.5) = 5, rounding
  // away from zero. At s = 0.8, round(1.6) = 2 and round(2.4) = 2, which the minimum of 3 raises.
  const Case cases[] = {{0.8f, 2, 3},  {0.8958f, 2, 3}, {1.0f, 2, 3},
                        {1.25f, 3, 4}, {1.5f, 3, 5},    {1.6f, 3, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(art_unit(c.s), c.unit) << c.s;
    EXPECT_EQ(icon_cell(c.s), c.cell) << c.s;
  }
}

TEST(PixelButton, HoverLighteningAndDisabledColours) {
  struct Case {
    int style;
    bool enabled;
    Rgba8 face, lit;
  };
  // lighten computes c × 0.88 + 31.1, truncated. For 111, that is 128.78, giving 128. For 60, 133
  // and 39, it gives 83, 148 and 65. The disabled 44 gives 69.
  const Case cases[] = {{kGrey, true, {111, 111, 111}, {128, 128, 128}},
                        {kGreen, true, {60, 133, 39}, {83, 148, 65}},
                        {kDark, true, {52, 52, 56}, {76, 76, 80}},
                        {kGreen, false, {44, 44, 44}, {69, 69, 69}}};
  for (const auto& c : cases) {
    EXPECT_EQ(button_colours(c.style, c.enabled).face, c.face) << c.style;
    EXPECT_EQ(lighten(c.face), c.lit) << c.style;
  }
  EXPECT_EQ(button_colours(kGrey, false).highlight, (Rgba8{60, 60, 60}));
  EXPECT_EQ(button_colours(kDark, false).shadow, (Rgba8{30, 30, 30}));
}

TEST(PixelButton, FontSizeRule) {
  struct Case {
    ImVec2 size;
    float label_width, u, s, want;
  };
  // Traces: a height of 26 gives 0.42 × 26 = 10.92. The 60-wide button leaves 60 − 8 × 2 = 44. An
  // 88-wide label then scales to 10.92 × 44 / 88 = 5.46, while a 44-wide label is not narrower
  // than the room and keeps 10.92.
  const Case cases[] = {
      {{230, 26}, 40, 2, 1.0f, 0.42f * 26},           // 10.92, under the cap
      {{230, 80}, 40, 2, 1.0f, 22},                   // the cap, 22 s
      {{300, 80}, 40, 3, 1.5f, 33},                   // the cap grows with s
      {{60, 26}, 88, 2, 1.0f, 0.42f * 26 * 44 / 88},  // shrunk to width - 8u
      {{60, 26}, 44, 2, 1.0f, 0.42f * 26},            // exactly fits: kept
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(button_font_size(c.size, c.label_width, c.u, c.s), c.want)
        << c.size.x << "x" << c.size.y << " label " << c.label_width;
  }
}

// The colours a button put in its draw list.
std::set<ImU32> button_colours_drawn(HeadlessGui& gui, int style, bool enabled, bool hovered,
                                     const char* label = "Jugar") {
  gui.begin_frame();
  ImDrawList* list = gui.draw_list();
  // Only the vertices added after this count belong to this button.
  const int first = list->VtxBuffer.Size;
  pixel_button(list, ImRect(100, 100, 330, 126), label, style, enabled, hovered, 1.0f);
  const auto all = vertex_colours(list);
  std::set<ImU32> colours(all.begin() + first, all.end());
  gui.end_frame();
  return colours;
}

TEST(PixelButton, PaintsFaceOutlineLabelAndShadow) {
  HeadlessGui gui;
  struct Case {
    int style;
    bool enabled, hovered;
    Rgba8 face, outline, label, shadow;
  };
  const Case cases[] = {
      {kGrey, true, false, {111, 111, 111}, {0, 0, 0}, {255, 255, 255}, {63, 63, 63}},
      {kGrey, true, true, {128, 128, 128}, {255, 255, 255}, {255, 255, 160}, {63, 63, 40}},
      {kGreen, false, false, {44, 44, 44}, {0, 0, 0}, {160, 160, 160}, {40, 40, 40}},
      // Still reported hovered while disabled: lit face and white outline, grey label.
      {kGreen, false, true, {69, 69, 69}, {255, 255, 255}, {160, 160, 160}, {40, 40, 40}},
  };
  for (const auto& c : cases) {
    const auto drawn = button_colours_drawn(gui, c.style, c.enabled, c.hovered);
    for (Rgba8 want : {c.face, c.outline, c.label, c.shadow}) {
      EXPECT_TRUE(drawn.count(im_colour(want)))
          << "style " << c.style << " enabled " << c.enabled << " hovered " << c.hovered
          << " lacks " << int(want.r) << "," << int(want.g) << "," << int(want.b);
    }
  }
}

TEST(PixelButton, LabelIsCentredOverItsShadowAndShrinksToFit) {
  HeadlessGui gui;
  struct Case {
    ImRect rect;
    const char* label;
  };
  const Case cases[] = {{ImRect(100, 100, 330, 126), "Jugar"},
                        {ImRect(100, 100, 160, 126), "Cuenta Microsoft"}};
  for (const auto& c : cases) {
    gui.begin_frame();
    ImDrawList* list = gui.draw_list();
    pixel_button(list, c.rect, c.label, kGrey, true, false, 1.0f);
    std::vector<testing::DrawnQuad> shadow, text;
    for (const auto& q : drawn_quads(list)) {
      // Each glyph is drawn twice, first in the shadow colour expected for a white label and then
      // in white. So the two lists pair up by index.
      if (q.colour == im_colour({63, 63, 63})) shadow.push_back(q);
      if (q.colour == im_colour({255, 255, 255})) text.push_back(q);
    }
    gui.end_frame();
    ASSERT_FALSE(text.empty()) << c.label;
    ASSERT_EQ(shadow.size(), text.size()) << c.label;
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // At s = 1, u = art_unit(1) = 2, so the shadow offset u / 2 is 1 point.
      EXPECT_FLOAT_EQ(shadow[i].min.x - text[i].min.x, 1.0f);  // half a unit (u = 2)
      EXPECT_FLOAT_EQ(shadow[i].min.y - text[i].min.y, 1.0f);
      lo = std::min(lo, text[i].min.x);
      hi = std::max(hi, text[i].max.x);
      top = std::min(top, text[i].min.y);
      bottom = std::max(bottom, text[i].max.y);
    }
    // The first button centres on x 215. The tolerance allows for glyph box rounding.
    EXPECT_NEAR((lo + hi) / 2, c.rect.GetCenter().x, 2.0f) << c.label;
    // The room is 230 − 16 = 214 for "Jugar" and 60 − 16 = 44 for the long label.
    EXPECT_LE(hi - lo, c.rect.GetWidth() - 8 * 2) << c.label;  // fits in width - 8u
    EXPECT_GT(top, c.rect.Min.y) << c.label;
    EXPECT_LT(bottom, c.rect.Max.y) << c.label;
  }
}

TEST(FramedImage, ShowsThePartOfThePictureUnderThePanel) {
  const Palette p = palette(true);
  // The id is opaque here and only compared.
  const ImTextureID tex = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(7));
  const ImRect window(0, 0, 960, 600);
  const ImRect crop(0.1f, 0.0f, 0.9f, 1.0f);
  struct Case {
    ImRect panel;
    ImVec2 uv_min, uv_max;
  };
  // Trace for the third case: x 240..720 is 0.25..0.75 of the window. In the crop 0.1..0.9, that
  // maps to 0.1 + 0.25 × 0.8 = 0.3 and 0.1 + 0.75 × 0.8 = 0.7. y 150..450 of 600 gives 0.25..0.75.
  const Case cases[] = {
      {window, {0.1f, 0.0f}, {0.9f, 1.0f}},                  // all of A: all of B
      {ImRect(0, 0, 480, 600), {0.1f, 0.0f}, {0.5f, 1.0f}},  // left half of A: left half of B
      {ImRect(240, 150, 720, 450), {0.3f, 0.25f}, {0.7f, 0.75f}},
  };
  for (const auto& c : cases) {
    const auto shapes = framed_image(p, c.panel, tex, window, crop, 2);
    EXPECT_EQ(shapes[0].texture, tex);
    EXPECT_EQ(shapes[0].colour, opaque(255, 255, 255));
    EXPECT_EQ(of(shapes[0]), of(Shape{c.panel.Min, c.panel.Max}));
    EXPECT_NEAR(shapes[0].uv_min.x, c.uv_min.x, 1e-6);
    EXPECT_NEAR(shapes[0].uv_min.y, c.uv_min.y, 1e-6);
    EXPECT_NEAR(shapes[0].uv_max.x, c.uv_max.x, 1e-6);
    EXPECT_NEAR(shapes[0].uv_max.y, c.uv_max.y, 1e-6);
    // The nine shapes after the image must equal pixel_frame on the same rectangle with the
    // palette's colours.
    const auto frame =
        pixel_frame(c.panel, 2, p.panel_fill, p.panel_light, p.panel_dark, opaque(0, 0, 0));
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(of(shapes[i + 1]), of(frame[i]));
      EXPECT_EQ(shapes[i + 1].colour, frame[i].colour);
    }
  }
}

TEST(Paint, PremultipliedColoursAreFencedByBlendSwitches) {
  HeadlessGui gui;
  gui.begin_frame();
  ImDrawList* list = gui.draw_list();
  const int before = list->CmdBuffer.Size;
  const Palette p = palette(true);  // its highlight is premultiplied
  ASSERT_TRUE(p.panel_light.premultiplied);
  const auto shapes = pixel_frame(ImRect(0, 0, 50, 50), 2, p.panel_fill, p.panel_light,
                                  p.panel_dark, opaque(0, 0, 0));
  paint(list, shapes);
  std::vector<ImDrawCallback> callbacks;
  for (int i = before; i < list->CmdBuffer.Size; ++i) {
    if (list->CmdBuffer[i].UserCallback) callbacks.push_back(list->CmdBuffer[i].UserCallback);
  }
  gui.end_frame();
  // Both highlight strips sit together between one switch and its reset.
  ASSERT_EQ(callbacks.size(), 2u);
  EXPECT_EQ(callbacks[0], &premultiplied_blending);
  EXPECT_EQ(callbacks[1], ImDrawCallback_ResetRenderState);
}

TEST(ShadowText, TakesARowAndCentresTheTextInIt) {
  HeadlessGui gui;
  for (bool shadow : {false, true}) {
    gui.begin_frame();
    // The child starts at x 100 and is 230 wide, so its centre is 215.
    ImGui::SetCursorScreenPos(ImVec2(100, 50));
    ImGui::BeginChild("area", ImVec2(230, 300));
    ImDrawList* list = gui.draw_list();
    const int first = list->VtxBuffer.Size;
    const float y_before = ImGui::GetCursorScreenPos().y;
    shadow_text(shadow, "Inicia sesión", 12, {170, 170, 170}, 2);
    // ItemSize adds the item spacing after the row, so it is subtracted to get the row alone.
    const float row_height =
        ImGui::GetCursorScreenPos().y - y_before - ImGui::GetStyle().ItemSpacing.y;
    std::vector<testing::DrawnQuad> text, dark;
    for (const auto& q : drawn_quads(list)) {
      if (q.colour == IM_COL32(170, 170, 170, 255)) text.push_back(q);
      // This is the shadow colour the test expects for grey 170 text.
      if (q.colour == IM_COL32(42, 42, 42, 255)) dark.push_back(q);
    }
    // The vertex count is read before EndChild and end_frame change the list.
    const bool any_vertices = list->VtxBuffer.Size > first;
    ImGui::EndChild();
    gui.end_frame();
    ASSERT_TRUE(any_vertices);
    // "Inicia sesión" fits on one line in 230 points, so the row is one font size high.
    EXPECT_FLOAT_EQ(row_height, text_font(12).font->FontSize) << "one line";
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(dark.size(), shadow ? text.size() : 0u);
    float lo = 1e9f, hi = -1e9f;
    for (const auto& q : text) {
      lo = std::min(lo, q.min.x);
      hi = std::max(hi, q.max.x);
    }
    EXPECT_NEAR((lo + hi) / 2, 100 + 115, 2.0f);
    if (shadow) {
      EXPECT_FLOAT_EQ(dark[0].min.x - text[0].min.x, 1.0f);
      EXPECT_FLOAT_EQ(dark[0].min.y - text[0].min.y, 1.0f);
    }
  }
}

TEST(ShadowText, EmptyTextPaintsNothingButTakesItsRow) {
  HeadlessGui gui;
  gui.begin_frame();
  ImDrawList* list = gui.draw_list();
  const int first = list->VtxBuffer.Size;
  const float y_before = ImGui::GetCursorScreenPos().y;
  // Empty text returns only after ItemSize and ItemAdd, so nothing is painted but the cursor still
  // advances.
  shadow_text(true, "", 12, {255, 255, 255}, 2);
  const float moved = ImGui::GetCursorScreenPos().y - y_before;
  const int painted = list->VtxBuffer.Size - first;
  gui.end_frame();
  EXPECT_EQ(painted, 0);
  EXPECT_GT(moved, 0.0f);
}

}  // namespace
}  // namespace corvind::ui
