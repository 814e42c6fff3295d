#include "ui/preload.h"

#include <system_error>

#include "ui/fonts.h"

namespace corvind::ui {

Preload make_preload(float scale) {
  Preload p;
  p.icon = decode_picture(window_icon_png());
  p.fonts = std::make_unique<ImFontAtlas>();
  bake_fonts(*p.fonts, scale);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The renderer's font texture is made from these; kept in the atlas.
  p.fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  p.still = still_background();
  p.pictures = window_pictures();
  return p;
}

std::future<Preload> start_preload(float scale) {
  try {
    return std::async(std::launch::async, make_preload, scale);
  } catch (const std::system_error&) {
    // Only an earlier start is lost: the window takes the same work later.
    return std::async(std::launch::deferred, make_preload, scale);
  }
}

}  // namespace corvind::ui
