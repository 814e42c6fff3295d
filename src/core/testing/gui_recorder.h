// Test double of the GUI context: records every call, in order, from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/gui_context.h"

namespace corvind::testing {

struct GuiCall {
  enum Kind { Repaint, RepaintAfter, CreateTexture, Clipboard } kind;
  std::string text;            // texture name or clipboard text
  long long delay_ms = 0;      // RepaintAfter
  TextureHandle texture;       // CreateTexture
};

struct GuiRecorder {
  mutable std::mutex lock;  // guards calls
  std::vector<GuiCall> calls;
  // Called inside request_repaint, so a test can check what a job held locked then.
  std::function<void()> on_repaint;

  std::vector<GuiCall> snapshot() const;
  std::vector<std::string> clipboard() const;
  std::vector<TextureHandle> textures() const;
  std::size_t repaints() const;
};

// A context whose calls land in `recorder`, which must outlive it.
GuiHandle recording_gui(std::shared_ptr<GuiRecorder> recorder);

}  // namespace corvind::testing
