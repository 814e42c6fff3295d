/*
 * Turns shapes into draw-list rectangles and images, and tracks whether premultiplied blending is
 * on so that a callback goes in only where a shape's colour kind differs from the one before.
 */
#include "ui/paint.h"

#include <GLFW/glfw3.h>

namespace corvind::ui {

void premultiplied_blending(const ImDrawList*, const ImDrawCmd*) {
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void paint(ImDrawList* list, std::span<const Shape> shapes) {
  bool premultiplied = false;
  for (const Shape& s : shapes) {
    if (s.colour.premultiplied != premultiplied) {
      list->AddCallback(premultiplied ? ImDrawCallback_ResetRenderState : premultiplied_blending,
                        nullptr);
      premultiplied = s.colour.premultiplied;
    }
    if (s.texture) {
      list->AddImage(s.texture, s.min, s.max, s.uv_min, s.uv_max, s.colour.value);
    } else {
      list->AddRectFilled(s.min, s.max, s.colour.value);
    }
  }
  // A trailing premultiplied run is closed so the list ends in the default blend state.
  if (premultiplied) list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace corvind::ui
