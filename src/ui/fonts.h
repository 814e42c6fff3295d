// The embedded pixel font, baked at the sizes the layout draws text at for the
// current UI scale. A pixel font enlarged from one baked size turns soft, so the
// atlas is baked again whenever the scale changes. GUI thread only, between
// frames (never between NewFrame and Render), or before the first frame on a
// thread that the GUI thread waits for before it creates its Dear ImGui
// context (preload.h).
#pragma once

#include <imgui.h>

namespace corvind::ui {

inline constexpr float kMinUiScale = 0.8f;
inline constexpr float kMaxUiScale = 1.6f;

// Clears `atlas` and bakes the font at every layout size times `scale` (clamped
// to the UI scale range), the 14-point size first so that it is the toolkit's
// default font. Does nothing and returns false when the atlas already holds
// this scale; when it returns true the renderer's font texture must be made
// again (refresh_font_texture, or GetTexDataAsRGBA32 without a renderer).
bool bake_fonts(ImFontAtlas& atlas, float scale);

// The scale the current context's atlas was baked for (0 before any baking).
float baked_scale();

// The baked font closest in size to `size` points, drawn at `size`: exact for
// every size the layout uses. The toolkit's default font before any baking.
ImFont* mono_font(float size);

// Remakes the OpenGL font texture after bake_fonts returned true.
void refresh_font_texture();

}  // namespace corvind::ui
