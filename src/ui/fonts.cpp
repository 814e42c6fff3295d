#include "ui/fonts.h"

#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/assets.h"

namespace corvind::ui {

namespace {

// Every text size of the window at scale 1: titles and labels, then the labels
// of the 22, 26, 29.9 and 30 point buttons (0.42 of their height). 14 leads:
// the first font is the toolkit's default (text fields use it).
constexpr float kLayoutSizes[] = {
    14, 9, 10, 11, 12, 16, 20, 26, 22 * 0.42f, 26 * 0.42f, 29.9f * 0.42f, 30 * 0.42f};

struct Baked {
  ImFontAtlas* atlas = nullptr;
  float scale = 0.0f;
  std::vector<ImFont*> fonts;  // in kLayoutSizes order
};

Baked& baked() {
  static Baked b;
  return b;
}

}  // namespace

bool bake_fonts(ImFontAtlas& atlas, float scale) {
  scale = std::clamp(scale, kMinUiScale, kMaxUiScale);
  Baked& b = baked();
  if (b.atlas == &atlas && b.scale == scale && !atlas.Fonts.empty()) return false;
  atlas.Clear();
  b = Baked{&atlas, scale, {}};
  const AssetBytes ttf = mono_font_ttf();
  std::vector<float> done;
  for (float points : kLayoutSizes) {
    const float pixels = points * scale;
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes are the executable's
    config.OversampleH = 1;               // no sub-pixel smearing of pixel edges
    config.OversampleV = 1;
    config.PixelSnapH = true;
    b.fonts.push_back(atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()),
                                                 static_cast<int>(ttf.size()), pixels, &config,
                                                 atlas.GetGlyphRangesDefault()));
  }
  atlas.Build();
  return true;
}

float baked_scale() {
  const Baked& b = baked();
  return ImGui::GetCurrentContext() && b.atlas == ImGui::GetIO().Fonts ? b.scale : 0.0f;
}

ImFont* mono_font(float size) {
  const Baked& b = baked();
  if (!ImGui::GetCurrentContext() || b.atlas != ImGui::GetIO().Fonts || b.fonts.empty()) {
    return ImGui::GetFont();
  }
  ImFont* best = b.fonts.front();
  for (ImFont* f : b.fonts) {
    if (std::fabs(f->FontSize - size) < std::fabs(best->FontSize - size)) best = f;
  }
  return best;
}

void refresh_font_texture() {
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

}  // namespace corvind::ui
