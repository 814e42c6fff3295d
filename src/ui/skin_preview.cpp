/*
 * Builds the player figure as textured quads and paints it. skin_quads lays out six boxes in skin
 * pixels, and add_layer emits each box's faces. It turns them by yaw, tilts them about the middle
 * height, drops the faces turned away and turns texel rectangles into 0-1 UVs. After a depth sort,
 * draw_skin_preview writes the quads as one texture-bound mesh, scaled and centred in the
 * rectangle.
 */
#include "ui/skin_preview.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace corvind::ui {

namespace {

constexpr float kCosPitch = 0.9838437f;  // pitch 0.18 rad
constexpr float kSinPitch = 0.17902958f;
// Height the tilt pivots on, halfway up base boxes that span y 0 (soles) to 32 (head top), so the
// figure stays vertically centred.
constexpr float kFigureMiddle = 16.0f;

struct Box {
  float u, v;       // base layer texture origin
  float ou, ov;     // overlay layer texture origin
  float x, y, z;    // minimum corner
  float w, h, d;    // size
  float inflation;  // of the overlay
};

struct Vec3 {
  float x, y, z;
};

// Ordering key for the total order of 32-bit floats (-0 before +0, NaNs at the
// ends), so the sort is well defined whatever the values.
std::int32_t total_order_key(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  // Flipping all bits but the sign of a negative float reverses its order, so integer comparison
  // matches the float order: -2.0 gets a smaller key than -1.0, and -0 gets -1, before +0's 0.
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

void add_layer(std::vector<SkinQuad>& quads, const Box& b, float u, float v, float j, float tw,
               float th, float cos_yaw, float sin_yaw) {
  // The overlay shell is pushed j pixels outward on every side; texel rectangles still use the
  // uninflated w, h and d.
  const float x0 = b.x - j, x1 = b.x + b.w + j;
  const float y0 = b.y - j, y1 = b.y + b.h + j;
  const float z0 = b.z - j, z1 = b.z + b.d + j;
  const float w = b.w, h = b.h, d = b.d;
  struct Face {
    std::array<Vec3, 4> corners;
    ImVec4 texels;  // left, top, right, bottom in skin pixels
  };
  // Texel rectangles follow the box unfolding from origin (u, v): top and bottom in the first d
  // rows, then side at x0, front, side at x1 and back in the rows below.
  const Face faces[] = {
      {{{{x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}}},
       {u + d, v + d, u + d + w, v + d + h}},  // front
      {{{{x1, y1, z0}, {x0, y1, z0}, {x0, y0, z0}, {x1, y0, z0}}},
       {u + 2 * d + w, v + d, u + 2 * d + 2 * w, v + d + h}},  // back
      {{{{x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {x0, y0, z0}}},
       {u, v + d, u + d, v + d + h}},  // side at x0
      {{{{x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}}},
       {u + d + w, v + d, u + 2 * d + w, v + d + h}},  // side at x1
      {{{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}},
       {u + d, v, u + d + w, v + d}},  // top
      {{{{x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}}},
       {u + d + w, v, u + d + 2 * w, v + d}},  // bottom
  };
  for (const Face& face : faces) {
    SkinQuad q;
    for (int i = 0; i < 4; ++i) {
      const Vec3& c = face.corners[i];
      const float xr = c.x * cos_yaw + c.z * sin_yaw;
      const float zr = c.z * cos_yaw - c.x * sin_yaw;
      const float yc = c.y - kFigureMiddle;
      q.corners[i] = ImVec2(xr, yc * kCosPitch - zr * kSinPitch);
      q.depth += zr * kCosPitch + yc * kSinPitch;
    }
    const ImVec2* p = q.corners.data();
    // Signed area from the first corner's two edges; a visible face runs clockwise with y up and
    // gives a negative value, and the negated test also drops a NaN.
    const float facing =
        (p[1].x - p[0].x) * (p[3].y - p[0].y) - (p[3].x - p[0].x) * (p[1].y - p[0].y);
    if (!(facing < 0.0f)) continue;  // turned away, or seen exactly edge-on
    q.uv = ImVec4(face.texels.x / tw, face.texels.y / th, face.texels.z / tw, face.texels.w / th);
    quads.push_back(q);
  }
}

}  // namespace

std::vector<SkinQuad> skin_quads(float tw, float th, bool slim, float yaw) {
  // Arm width: the right arm starts at -4 - a, so it always ends at -4, against the body.
  const float a = slim ? 3.0f : 4.0f;
  const bool legacy = tw == 2.0f * th;
  // A 64 x 32 texture has no left-limb region, so the left arm and leg read the right ones' texels
  // at (40, 16) and (0, 16).
  const Box boxes[] = {
      {0, 0, 32, 0, -4, 24, -4, 8, 8, 8, 0.5f},           // head
      {16, 16, 16, 32, -4, 12, -2, 8, 12, 4, 0.25f},      // body
      {40, 16, 40, 32, -4 - a, 12, -2, a, 12, 4, 0.25f},  // right arm
      {legacy ? 40.0f : 32.0f, legacy ? 16.0f : 48.0f, 48, 48, 4, 12, -2, a, 12, 4,
       0.25f},                                     // left arm
      {0, 16, 0, 32, -4, 0, -2, 4, 12, 4, 0.25f},  // right leg
      {legacy ? 0.0f : 16.0f, legacy ? 16.0f : 48.0f, 0, 48, 0, 0, -2, 4, 12, 4,
       0.25f},  // left leg
  };
  const float cos_yaw = std::cos(yaw), sin_yaw = std::sin(yaw);
  std::vector<SkinQuad> quads;
  // Six boxes, two layers and six faces each: the most that can be kept.
  quads.reserve(72);
  for (int i = 0; i < 6; ++i) {
    const Box& b = boxes[i];
    add_layer(quads, b, b.u, b.v, 0.0f, tw, th, cos_yaw, sin_yaw);
    if (!legacy || i == 0) add_layer(quads, b, b.ou, b.ov, b.inflation, tw, th, cos_yaw, sin_yaw);
  }
  // A stable sort keeps build order, base before overlay, among equal depths.
  std::stable_sort(quads.begin(), quads.end(), [](const SkinQuad& l, const SkinQuad& r) {
    return total_order_key(l.depth) < total_order_key(r.depth);
  });
  return quads;
}

void draw_skin_preview(ImDrawList* list, const ImRect& rect, ImTextureID texture,
                       const ImVec2& texture_size, bool slim, float yaw, float s) {
  // Whole points per skin pixel: s = 1.25 gives 5, and s = 1.1 gives 4.
  const float k = std::round(4.0f * s);
  const ImVec2 c = rect.GetCenter();
  const auto quads = skin_quads(texture_size.x, texture_size.y, slim, yaw);
  if (quads.empty()) return;
  list->PushTextureID(texture);
  list->PrimReserve(static_cast<int>(quads.size()) * 6, static_cast<int>(quads.size()) * 4);
  const ImU32 white = IM_COL32(255, 255, 255, 255);
  for (const SkinQuad& q : quads) {
    // The index the next written vertex gets, so n to n + 3 are this quad's corners, in the same
    // order as uvs.
    const auto n = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    const ImVec2 uvs[4] = {{q.uv.x, q.uv.y}, {q.uv.z, q.uv.y}, {q.uv.z, q.uv.w}, {q.uv.x, q.uv.w}};
    for (int i = 0; i < 4; ++i) {
      // Screen y grows downward, hence the subtraction.
      list->PrimWriteVtx(ImVec2(c.x + k * q.corners[i].x, c.y - k * q.corners[i].y), uvs[i], white);
    }
    list->PrimWriteIdx(n);
    list->PrimWriteIdx(static_cast<ImDrawIdx>(n + 1));
    list->PrimWriteIdx(static_cast<ImDrawIdx>(n + 2));
    list->PrimWriteIdx(n);
    list->PrimWriteIdx(static_cast<ImDrawIdx>(n + 2));
    list->PrimWriteIdx(static_cast<ImDrawIdx>(n + 3));
  }
  list->PopTextureID();
}

}  // namespace corvind::ui
