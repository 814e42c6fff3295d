/*
 * Checks skin_quads against hand-worked numbers for culling, horizontal extents, height, depth
 * order and texture rectangles in the normal, slim and legacy layouts. It then paints one figure
 * through a headless GUI and counts the mesh it leaves. Extent scans every corner for the bounds,
 * and has_uv looks for one exact UV rectangle.
 */
#include "ui/skin_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/testing/headless.h"

namespace corvind::ui {
namespace {

struct Extent {
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
};
Extent extent(const std::vector<SkinQuad>& quads) {
  Extent e;
  for (const auto& q : quads) {
    for (const auto& c : q.corners) {
      e.min_x = std::min(e.min_x, c.x);
      e.max_x = std::max(e.max_x, c.x);
      e.min_y = std::min(e.min_y, c.y);
      e.max_y = std::max(e.max_y, c.y);
    }
  }
  return e;
}

bool has_uv(const std::vector<SkinQuad>& quads, ImVec4 uv) {
  return std::any_of(quads.begin(), quads.end(), [&](const SkinQuad& q) {
    // Exact equality holds because both sides divide the same whole texel counts by the same
    // texture size.
    return q.uv.x == uv.x && q.uv.y == uv.y && q.uv.z == uv.z && q.uv.w == uv.w;
  });
}

TEST(SkinPreview, KeptFacesAndExtents) {
  struct Case {
    const char* what;
    float tw, th;
    bool slim;
    float yaw;
    std::size_t quads;
    float min_x, max_x;  // tolerance 0.05 skin pixels
  };
  // At yaw 0 the sides are edge-on, leaving front and top: 12 layers x 2 = 24. At 0.45 one side
  // joins, giving 36. Legacy has 6 base boxes x 3 plus the head overlay's 3, which is 21. Slim's
  // ±7.25 is the 3-wide arm's outer edge plus 0.25 of inflation.
  const Case cases[] = {
      // Side faces are edge-on and dropped: front and top of every layer.
      {"normal, facing", 64, 64, false, 0.0f, 24, -8.25f, 8.25f},
      {"slim, facing: the right arm spans -7 to -4", 64, 64, true, 0.0f, 24, -7.25f, 7.25f},
      {"normal, start yaw", 64, 64, false, 0.45f, 36, -8.4f, 8.4f},
      {"legacy: overlay on the head only", 64, 32, false, 0.45f, 21, -8.1f, 8.1f},
  };
  for (const auto& c : cases) {
    const auto quads = skin_quads(c.tw, c.th, c.slim, c.yaw);
    EXPECT_EQ(quads.size(), c.quads) << c.what;
    const Extent e = extent(quads);
    EXPECT_NEAR(e.min_x, c.min_x, 0.05f) << c.what;
    EXPECT_NEAR(e.max_x, c.max_x, 0.05f) << c.what;
  }
}

TEST(SkinPreview, FigureIsThirtyTwoPixelsTallAroundTheMiddle) {
  // Facing the viewer the tilt only shortens the front faces: the top of the
  // head overlay (y = 32.5, z = 4.5) and the soles (y = -0.25, z = 2.25).
  const auto quads = skin_quads(64, 64, false, 0.0f);
  const Extent e = extent(quads);
  // The code's pitch cosine and sine, restated so the bounds can be worked by hand.
  const float c = 0.9838437f, s = 0.17902958f;
  EXPECT_NEAR(e.max_y, 16.5f * c + 4.5f * s, 1e-4);  // top face of the head overlay, back edge
  // Front bottom edge of the leg overlays: y0 = -0.25 and z1 = 2 + 0.25, giving (-0.25 - 16) c -
  // 2.25 s.
  EXPECT_NEAR(e.min_y, -16.25f * c - 2.25f * s, 1e-4);
}

TEST(SkinPreview, SortedFarthestFirst) {
  for (float yaw : {0.0f, 0.45f, 2.4f, -1.0f}) {
    const auto quads = skin_quads(64, 64, false, yaw);
    EXPECT_TRUE(
        std::is_sorted(quads.begin(), quads.end(),
                       [](const SkinQuad& a, const SkinQuad& b) { return a.depth < b.depth; }))
        << yaw;
  }
}

TEST(SkinPreview, TextureRectangles) {
  // Facing: the head's front face, base and overlay.
  const auto facing = skin_quads(64, 64, false, 0.0f);
  // Base head front: u + d = 8 and v + d = 8, with 8 more for width and height.
  EXPECT_TRUE(has_uv(facing, ImVec4(8 / 64.f, 8 / 64.f, 16 / 64.f, 16 / 64.f)));
  EXPECT_TRUE(has_uv(facing, ImVec4(40 / 64.f, 8 / 64.f, 48 / 64.f, 16 / 64.f)));
  EXPECT_TRUE(has_uv(facing, ImVec4(8 / 64.f, 0, 16 / 64.f, 8 / 64.f)));  // head top
  // Turned around: the back faces' rectangles, not the fronts.
  const auto back = skin_quads(64, 64, false, std::numbers::pi_v<float>);
  // Back face from u + 2d + w = 24 to 32, while the front is culled.
  EXPECT_TRUE(has_uv(back, ImVec4(24 / 64.f, 8 / 64.f, 32 / 64.f, 16 / 64.f)));
  EXPECT_FALSE(has_uv(back, ImVec4(8 / 64.f, 8 / 64.f, 16 / 64.f, 16 / 64.f)));
  // Legacy: heights divided by 32; the left arm reuses the right arm's front.
  const auto legacy = skin_quads(64, 32, false, 0.0f);
  // Legacy right arm base (40, 16) with d = 4: the front spans 44 to 48 across and 20 to 32 down,
  // with heights divided by 32.
  const ImVec4 arm_front(44 / 64.f, 20 / 32.f, 48 / 64.f, 32 / 32.f);
  // The left arm reads the same texels, so two kept faces share the rectangle.
  EXPECT_EQ(std::count_if(legacy.begin(), legacy.end(),
                          [&](const SkinQuad& q) {
                            return q.uv.x == arm_front.x && q.uv.y == arm_front.y &&
                                   q.uv.z == arm_front.z && q.uv.w == arm_front.w;
                          }),
            2);
  for (const auto& q : legacy) {
    // Legacy rows stay inside the 32-high texture and land on whole texels.
    EXPECT_LE(q.uv.w, 1.0f);
    EXPECT_FLOAT_EQ(q.uv.y * 32, std::round(q.uv.y * 32));
  }
}

TEST(SkinPreview, DrawsOneMeshCentredInTheRectangle) {
  testing::HeadlessGui gui;
  gui.begin_frame();
  ImDrawList* list = gui.draw_list();
  // Any non-null id will do; it only picks this mesh's draw command out of the list.
  const ImTextureID skin = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(9));
  // Centre (215, 112), from which the expected x bounds are measured.
  const ImRect rect(100, 40, 330, 184);  // 230 x 36 round(4 s) at s = 1
  const int vtx_before = list->VtxBuffer.Size;
  draw_skin_preview(list, rect, skin, ImVec2(64, 64), false, 0.45f, 1.0f);
  const int vertices = list->VtxBuffer.Size - vtx_before;
  const ImDrawCmd* mesh = nullptr;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.TextureId == skin && cmd.ElemCount > 0) mesh = &cmd;
  }
  ASSERT_NE(mesh, nullptr);
  float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
  for (int i = vtx_before; i < list->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = list->VtxBuffer[i];
    lo = std::min(lo, v.pos.x);
    hi = std::max(hi, v.pos.x);
    top = std::min(top, v.pos.y);
    bottom = std::max(bottom, v.pos.y);
    EXPECT_EQ(v.col, IM_COL32(255, 255, 255, 255));
  }
  const unsigned elements = mesh->ElemCount;
  gui.end_frame();
  // 36 kept quads at yaw 0.45, as in KeptFacesAndExtents, with 4 vertices and 6 indices each.
  EXPECT_EQ(vertices, 36 * 4);
  EXPECT_EQ(elements, 36u * 6);
  // The ±8.4 skin-pixel extent times round(4 x 1) = 4 points, about the centre x.
  EXPECT_NEAR(lo, 215 - 4 * 8.4f, 0.3f);  // 4 points per skin pixel
  EXPECT_NEAR(hi, 215 + 4 * 8.4f, 0.3f);
  EXPECT_GT(top, rect.Min.y);
  EXPECT_LT(bottom, rect.Max.y);
}

}  // namespace
}  // namespace corvind::ui
