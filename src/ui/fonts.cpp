// The atlas is laid out the way Dear ImGui's own stb_truetype builder lays it
// out (the same packer, rasteriser, metrics and glyph offsets), but in two
// halves: the toolkit's builder allocates through Dear ImGui, which counts
// every allocation in the GUI thread's context, so it cannot run beside the
// GUI thread. prepare_fonts does the rasterising with stb alone; the builder
// that install_fonts hands the atlas only copies the prepared results in.
#include "ui/fonts.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>
// clang-format off
#include <stb/stb_rect_pack.h>  // before stb_truetype, whose packing API uses it
#include <stb/stb_truetype.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/assets.h"
#include "ui/text_sizes.h"

namespace corvind::ui {

namespace {

constexpr int kPadding = 1;  // the toolkit's default glyph padding
// The toolkit's white pixels (with no mouse cursors drawn by it) and its
// baked thick lines, as ImFontAtlasBuildInit registers them.
constexpr int kWhiteSide = 2;
constexpr int kLinesWidth = IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 2;
constexpr int kLinesHeight = IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1;

struct Baked {
  ImFontAtlas* atlas = nullptr;
  float scale = 0.0f;
  bool all = false;
  std::vector<ImFont*> fonts;  // in font_sizes order
};

Baked& baked() {
  static Baked b;
  return b;
}

bool current(const Baked& b) {
  return ImGui::GetCurrentContext() && b.atlas == ImGui::GetIO().Fonts && !b.fonts.empty();
}

float clamp_scale(float scale) {
  return std::clamp(scale, kMinUiScale, kMaxUiScale);
}

const unsigned char* ttf_data() {
  return mono_font_ttf().data();
}

stbtt_fontinfo font_info() {
  stbtt_fontinfo info{};
  // Built into the program: it always parses.
  stbtt_InitFont(&info, ttf_data(), stbtt_GetFontOffsetForIndex(ttf_data(), 0));
  return info;
}

int upper_power_of_two(int v) {
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

// The bake that install_fonts is handing to the atlas's Build(), which calls
// copy_bake on the same thread.
thread_local const FontBake* installing = nullptr;

bool copy_bake(ImFontAtlas* atlas) {
  const FontBake& bake = *installing;
  ImFontAtlasBuildInit(atlas);
  atlas->TexID = nullptr;
  atlas->ClearTexData();
  atlas->TexWidth = bake.width;
  atlas->TexHeight = bake.height;
  atlas->TexUvScale =
      ImVec2(1.0f / static_cast<float>(bake.width), 1.0f / static_cast<float>(bake.height));
  for (ImFontAtlasCustomRect& r : atlas->CustomRects) {
    if (r.Width == kWhiteSide && r.Height == kWhiteSide) {
      r.X = static_cast<unsigned short>(bake.white_x);
      r.Y = static_cast<unsigned short>(bake.white_y);
    } else if (r.Width == kLinesWidth && r.Height == kLinesHeight) {
      r.X = static_cast<unsigned short>(bake.lines_x);
      r.Y = static_cast<unsigned short>(bake.lines_y);
    }
  }
  const std::size_t bytes = bake.alpha.size();
  atlas->TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(bytes));
  std::memcpy(atlas->TexPixelsAlpha8, bake.alpha.data(), bytes);
  for (std::size_t i = 0; i < bake.fonts.size(); ++i) {
    ImFontConfig& config = atlas->ConfigData[static_cast<int>(i)];
    const BakedFont& font = bake.fonts[i];
    ImFontAtlasBuildSetupFont(atlas, config.DstFont, &config, font.ascent, font.descent);
    for (const BakedGlyph& g : font.glyphs) {
      config.DstFont->AddGlyph(&config, g.code, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1,
                               g.advance);
    }
  }
  ImFontAtlasBuildFinish(atlas);
  return true;
}

const ImFontBuilderIO kCopyBuilder{copy_bake};

}  // namespace

const std::vector<ImWchar>& font_code_points() {
  static const std::vector<ImWchar> codes = [] {
    const stbtt_fontinfo info = font_info();
    std::vector<ImWchar> found;
    // The toolkit keeps 16-bit code points; the font has none above them.
    for (int c = 0x20; c <= 0xFFFF; ++c) {
      if (stbtt_FindGlyphIndex(&info, c) != 0) found.push_back(static_cast<ImWchar>(c));
    }
    return found;
  }();
  return codes;
}

std::vector<float> font_sizes(float scale) {
  scale = clamp_scale(scale);
  std::vector<float> sizes;
  const auto add = [&](float size) {
    if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
  };
  for (float points : kTextSizes) add(points * scale);
  for (float height : kLabelledButtonHeights) add(button_label_size(height * scale, scale));
  return sizes;
}

FontBake prepare_fonts(float scale, Glyphs glyphs) {
  FontBake bake;
  bake.scale = clamp_scale(scale);
  bake.glyphs = glyphs;
  const stbtt_fontinfo info = font_info();
  std::vector<int> codes;
  for (ImWchar c : font_code_points()) {
    if (glyphs == Glyphs::All || c <= 0xFF) codes.push_back(c);
  }
  const std::vector<float> sizes = font_sizes(bake.scale);

  // Every glyph's box at every size, as the toolkit measures it.
  std::vector<std::vector<stbrp_rect>> rects(sizes.size());
  int surface = 0;
  for (std::size_t f = 0; f < sizes.size(); ++f) {
    const float k = stbtt_ScaleForPixelHeight(&info, sizes[f]);
    rects[f].resize(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBoxSubpixel(&info, stbtt_FindGlyphIndex(&info, codes[i]), k, k, 0, 0, &x0,
                                      &y0, &x1, &y1);
      stbrp_rect& r = rects[f][i];
      r = stbrp_rect{};
      r.w = static_cast<stbrp_coord>(x1 - x0 + kPadding);
      r.h = static_cast<stbrp_coord>(y1 - y0 + kPadding);
      surface += r.w * r.h;
    }
  }
  const int side = static_cast<int>(std::sqrt(static_cast<float>(surface))) + 1;
  bake.width = side >= 4096 * 0.7f   ? 4096
               : side >= 2048 * 0.7f ? 2048
               : side >= 1024 * 0.7f ? 1024
                                     : 512;

  // The toolkit's own rectangles first (upper left), then each size's glyphs.
  stbtt_pack_context pack{};
  stbtt_PackBegin(&pack, nullptr, bake.width, 1024 * 32, 0, kPadding, nullptr);
  auto* packer = static_cast<stbrp_context*>(pack.pack_info);
  stbrp_rect own[2] = {};
  own[0].w = own[0].h = kWhiteSide;
  own[1].w = kLinesWidth;
  own[1].h = kLinesHeight;
  stbrp_pack_rects(packer, own, 2);
  bake.white_x = own[0].x;
  bake.white_y = own[0].y;
  bake.lines_x = own[1].x;
  bake.lines_y = own[1].y;
  int height = std::max(own[0].y + own[0].h, own[1].y + own[1].h);
  for (auto& font_rects : rects) {
    stbrp_pack_rects(packer, font_rects.data(), static_cast<int>(font_rects.size()));
    for (const stbrp_rect& r : font_rects) {
      if (r.was_packed) height = std::max(height, r.y + r.h);
    }
  }
  bake.height = upper_power_of_two(height);
  bake.alpha.assign(static_cast<std::size_t>(bake.width) * bake.height, 0);
  pack.pixels = bake.alpha.data();
  pack.height = bake.height;

  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  std::vector<stbtt_packedchar> chars(codes.size());
  for (std::size_t f = 0; f < sizes.size(); ++f) {
    stbtt_pack_range range{};
    range.font_size = sizes[f];
    range.array_of_unicode_codepoints = codes.data();
    range.num_chars = static_cast<int>(codes.size());
    range.chardata_for_range = chars.data();
    range.h_oversample = 1;  // no sub-pixel smearing of pixel edges
    range.v_oversample = 1;
    std::fill(chars.begin(), chars.end(), stbtt_packedchar{});
    stbtt_PackFontRangesRenderIntoRects(&pack, &info, &range, 1, rects[f].data());

    BakedFont font;
    font.size = sizes[f];
    const float k = stbtt_ScaleForPixelHeight(&info, sizes[f]);
    font.ascent = std::floor(static_cast<float>(ascent) * k + (ascent > 0 ? 1.0f : -1.0f));
    font.descent = std::floor(static_cast<float>(descent) * k + (descent > 0 ? 1.0f : -1.0f));
    const float offset_y = std::floor(font.ascent + 0.5f);
    font.glyphs.reserve(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      stbtt_aligned_quad q{};
      float x = 0, y = 0;
      stbtt_GetPackedQuad(chars.data(), bake.width, bake.height, static_cast<int>(i), &x, &y, &q,
                          0);
      font.glyphs.push_back(BakedGlyph{static_cast<ImWchar>(codes[i]), q.x0, q.y0 + offset_y, q.x1,
                                       q.y1 + offset_y, q.s0, q.t0, q.s1, q.t1, chars[i].xadvance});
    }
    bake.fonts.push_back(std::move(font));
  }
  stbtt_PackEnd(&pack);
  return bake;
}

void install_fonts(ImFontAtlas& atlas, const FontBake& bake) {
  atlas.Clear();
  atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;  // the system draws the pointer
  Baked& b = baked();
  b = Baked{&atlas, bake.scale, bake.glyphs == Glyphs::All, {}};
  // The ranges only describe the atlas; the glyphs come from the bake.
  static const ImWchar kRanges[] = {0x20, 0xFFFF, 0};
  for (const BakedFont& font : bake.fonts) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes are the executable's
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    b.fonts.push_back(atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf_data()),
                                                 static_cast<int>(mono_font_ttf().size()),
                                                 font.size, &config, kRanges));
  }
  installing = &bake;
  atlas.FontBuilderIO = &kCopyBuilder;
  atlas.Build();
  atlas.FontBuilderIO = nullptr;
  installing = nullptr;
}

bool bake_fonts(ImFontAtlas& atlas, float scale, Glyphs glyphs) {
  scale = clamp_scale(scale);
  const Baked& b = baked();
  if (b.atlas == &atlas && b.scale == scale && !atlas.Fonts.empty() &&
      (b.all || glyphs == Glyphs::Latin1)) {
    return false;
  }
  install_fonts(atlas, prepare_fonts(scale, glyphs));
  return true;
}

float baked_scale() {
  const Baked& b = baked();
  return current(b) ? b.scale : 0.0f;
}

bool baked_all_glyphs() {
  const Baked& b = baked();
  return current(b) && b.all;
}

TextFont text_font(float size) {
  const Baked& b = baked();
  if (!current(b)) return {ImGui::GetFont(), size};
  ImFont* best = b.fonts.front();
  for (ImFont* f : b.fonts) {
    if (std::fabs(f->FontSize - size) < std::fabs(best->FontSize - size)) best = f;
  }
  // Sizes the layout computes through rectangles differ from the baked ones
  // by float rounding only.
  return {best, std::fabs(best->FontSize - size) <= 0.01f ? best->FontSize : size};
}

TextFont fitting_font(float size) {
  const Baked& b = baked();
  if (!current(b)) return {ImGui::GetFont(), size};
  ImFont* best = nullptr;
  ImFont* smallest = b.fonts.front();
  for (ImFont* f : b.fonts) {
    if (f->FontSize < smallest->FontSize) smallest = f;
    if (f->FontSize <= size + 0.01f && (!best || f->FontSize > best->FontSize)) best = f;
  }
  if (!best) best = smallest;
  return {best, best->FontSize};
}

void refresh_font_texture() {
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

}  // namespace corvind::ui
