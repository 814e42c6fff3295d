// The one native window: GLFW with an OpenGL 3 context, Dear ImGui on it, and
// the loop that draws a frame only when something asked for one (input, a
// job's repaint request, a timed repaint), so that an idle window uses no CPU.
// It fills the Host the App runs against and implements the jobs' GUI
// context: repaints wake the loop from any thread, textures are uploaded at
// the next frame, clipboard texts are handed to the GUI thread.
//
// Main thread only.
#pragma once

#include <functional>

#include "core/gui_context.h"
#include "ui/textures.h"

struct GLFWwindow;

namespace corvind::ui {

// Opens the window, builds the App and runs until the window closes. Returns
// 0 then, or 1 after printing "Error: ..." when no window could be made.
// `after_frame`, when set, is called after each frame is shown with the number
// of frames shown so far; false closes the window (for benchmarks).
int run_window(bool autoplay, const std::function<bool(int frames)>& after_frame = {});

// The frame just rendered into the back buffer, as an opaque RGBA picture with
// rows top to bottom. Needs the window's OpenGL context current.
Texture read_framebuffer(int width, int height);

// Frees the textures, Dear ImGui's backends and context, the window and GLFW.
void close_window(GLFWwindow* window, TextureStore& store);

}  // namespace corvind::ui
