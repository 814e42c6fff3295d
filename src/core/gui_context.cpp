/*
 * Each wrapper calls the window's callable when set; otherwise it does nothing.
 */
#include "core/gui_context.h"

namespace corvind {

void request_repaint(const GuiContext& gui) {
  if (gui.request_repaint) gui.request_repaint();
}

void request_repaint_after(const GuiContext& gui, std::chrono::milliseconds delay) {
  if (gui.request_repaint_after) gui.request_repaint_after(delay);
}

// With no window, the texture is kept only in a shared handle, so callers still get a usable
// handle.
TextureHandle create_texture(const GuiContext& gui, Texture texture) {
  if (gui.create_texture) return gui.create_texture(std::move(texture));
  return std::make_shared<const Texture>(std::move(texture));
}

void copy_to_clipboard(const GuiContext& gui, std::string text) {
  if (gui.copy_to_clipboard) gui.copy_to_clipboard(std::move(text));
}

}  // namespace corvind
