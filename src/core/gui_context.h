// What jobs need of the window: repaint requests, texture creation and the
// clipboard. Every member may be called from any thread and never waits for the
// GUI thread. The window fills in the callables (textures are uploaded to the GPU
// at its next frame); tests use the recording double of core/testing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvind {

enum class TextureFilter : std::uint8_t { Linear, Nearest };

// A picture handed to the window. Pixels are 8-bit RGBA, straight alpha, rows top
// to bottom. The window owns the GPU copy; the record lives while a handle does.
struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  TextureFilter filter = TextureFilter::Linear;
  std::vector<std::uint8_t> rgba;
};

// Shared: copying a handle shares the texture.
using TextureHandle = std::shared_ptr<const Texture>;

struct GuiContext {
  std::function<void()> request_repaint;
  std::function<void(std::chrono::milliseconds)> request_repaint_after;
  std::function<TextureHandle(Texture)> create_texture;
  std::function<void(std::string)> copy_to_clipboard;
};

// Jobs hold the context by a shared handle; it outlives the window if need be.
using GuiHandle = std::shared_ptr<const GuiContext>;

// Convenience wrappers that tolerate an unset callable.
void request_repaint(const GuiContext& gui);
void request_repaint_after(const GuiContext& gui, std::chrono::milliseconds delay);
TextureHandle create_texture(const GuiContext& gui, Texture texture);
void copy_to_clipboard(const GuiContext& gui, std::string text);

}  // namespace corvind
