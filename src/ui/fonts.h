// The embedded pixel font, baked at every size the layout draws text at for
// the current UI scale (text_sizes.h). A pixel font enlarged from one baked
// size turns soft, so the atlas is baked again whenever the scale changes.
//
// Baking is split in two: prepare_fonts rasterises the glyphs into plain data
// on any thread (it touches no Dear ImGui state, so it may run while the GUI
// thread draws), install_fonts turns that into the toolkit's atlas on the GUI
// thread between frames (never between NewFrame and Render), or before the
// first frame on a thread that the GUI thread waits for before it creates its
// Dear ImGui context (preload.h). Every code point of the font is baked; a
// first atlas of Latin-1 alone is quicker to make, for a first frame that
// shows nothing else.
#pragma once

#include <imgui.h>

#include <vector>

namespace corvind::ui {

inline constexpr float kMinUiScale = 0.8f;
inline constexpr float kMaxUiScale = 1.6f;

enum class Glyphs { Latin1, All };

// The code points the embedded font has a glyph for (its cmap), ascending.
const std::vector<ImWchar>& font_code_points();

// The pixel sizes baked for `scale` (clamped to the UI scale range), in atlas
// order: every text size and every labelled button's label size times the
// scale, once each, 14 s first (the toolkit's default font).
std::vector<float> font_sizes(float scale);

// One baked font: its metrics and glyph quads in the toolkit's terms.
struct BakedGlyph {
  ImWchar code = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad, pixels from the pen
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates
  float advance = 0;
};
struct BakedFont {
  float size = 0;
  float ascent = 0, descent = 0;
  std::vector<BakedGlyph> glyphs;
};
// A whole atlas: one 8-bit coverage texture and the fonts in it, with the
// places of the toolkit's white pixels and baked lines.
struct FontBake {
  float scale = 0;
  Glyphs glyphs = Glyphs::All;
  int width = 0, height = 0;
  std::vector<unsigned char> alpha;
  int white_x = 0, white_y = 0, lines_x = 0, lines_y = 0;
  std::vector<BakedFont> fonts;  // in font_sizes order
};

// Rasterises the font at font_sizes(scale). Any thread; no Dear ImGui state.
FontBake prepare_fonts(float scale, Glyphs glyphs);

// Clears `atlas` and makes it hold `bake`; the renderer's font texture must
// be made again afterwards (refresh_font_texture, or GetTexDataAsRGBA32
// without a renderer).
void install_fonts(ImFontAtlas& atlas, const FontBake& bake);

// prepare_fonts and install_fonts at once, unless the atlas already holds
// this scale (clamped) with at least these glyphs: then it does nothing and
// returns false.
bool bake_fonts(ImFontAtlas& atlas, float scale, Glyphs glyphs = Glyphs::All);

// The scale the current context's atlas was baked for (0 before any baking),
// and whether it holds every glyph of the font.
float baked_scale();
bool baked_all_glyphs();

// A baked font and the size to draw it at.
struct TextFont {
  ImFont* font = nullptr;
  float size = 0;
};
// The baked font for text of `size` points: for every size of the layout one
// baked at that size, drawn at its own size so that its texels meet the
// screen's pixels one to one. The toolkit's default font before any baking.
TextFont text_font(float size);
// The largest baked font not above `size` (the smallest when none is): for a
// label shrunk to fit, which then stays crisp.
TextFont fitting_font(float size);

// Remakes the OpenGL font texture after the atlas changed.
void refresh_font_texture();

}  // namespace corvind::ui
