/*
 * Builds a GuiContext whose four callbacks append a GuiCall to the recorder under its lock, so
 * calls from any thread land in one ordered list. The query helpers filter a locked copy of that
 * list by call kind.
 */
#include "core/testing/gui_recorder.h"

namespace corvind::testing {

// Returns a copy so that the helpers below can loop over it without holding the lock.
std::vector<GuiCall> GuiRecorder::snapshot() const {
  std::lock_guard g(lock);
  return calls;
}

std::vector<std::string> GuiRecorder::clipboard() const {
  std::vector<std::string> out;
  for (const auto& c : snapshot())
    if (c.kind == GuiCall::Clipboard) out.push_back(c.text);
  return out;
}

std::vector<TextureHandle> GuiRecorder::textures() const {
  std::vector<TextureHandle> out;
  for (const auto& c : snapshot())
    if (c.kind == GuiCall::CreateTexture) out.push_back(c.texture);
  return out;
}

std::size_t GuiRecorder::repaints() const {
  std::size_t n = 0;
  // The comparison adds 1 for each Repaint call and 0 for any other.
  for (const auto& c : snapshot()) n += c.kind == GuiCall::Repaint;
  return n;
}

// Each callback holds its own copy of rec, so the recorder lives at least as long as the context.
GuiHandle recording_gui(std::shared_ptr<GuiRecorder> rec) {
  auto gui = std::make_shared<GuiContext>();
  gui->request_repaint = [rec] {
    // The hook runs before the recorder's lock is taken, so it may call snapshot or repaints
    // without deadlocking on that non-recursive mutex.
    if (rec->on_repaint) rec->on_repaint();
    std::lock_guard g(rec->lock);
    rec->calls.push_back({GuiCall::Repaint, {}, 0, nullptr});
  };
  gui->request_repaint_after = [rec](std::chrono::milliseconds d) {
    std::lock_guard g(rec->lock);
    rec->calls.push_back({GuiCall::RepaintAfter, {}, static_cast<long long>(d.count()), nullptr});
  };
  gui->create_texture = [rec](Texture t) {
    // The recorded call and the returned value share one handle, so a test can compare textures it
    // got with those recorded.
    auto handle = std::make_shared<const Texture>(std::move(t));
    std::lock_guard g(rec->lock);
    rec->calls.push_back({GuiCall::CreateTexture, handle->name, 0, handle});
    return TextureHandle(handle);
  };
  gui->copy_to_clipboard = [rec](std::string text) {
    std::lock_guard g(rec->lock);
    rec->calls.push_back({GuiCall::Clipboard, std::move(text), 0, nullptr});
  };
  return gui;
}

}  // namespace corvind::testing
