#include "ui/window.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "ui/app.h"
#include "ui/assets.h"
#include "ui/fonts.h"
#include "ui/frame.h"
#include "ui/layout.h"
#include "ui/preload.h"
#include "ui/textures.h"

namespace corvind::ui {

namespace {

using Clock = std::chrono::steady_clock;

// What other threads hand to the loop. Shared with the jobs' GUI context,
// which may outlive the window: once `open` is false their calls do nothing.
struct Wake {
  std::mutex lock;  // guards everything below
  bool open = true;
  bool now = false;
  std::optional<Clock::time_point> at;
  std::vector<std::string> clipboard;
};

void wake_loop(Wake& w) {
  // Called with w.lock held, so the window cannot go away meanwhile.
  if (w.open) glfwPostEmptyEvent();
}

GuiHandle jobs_context(const std::shared_ptr<Wake>& wake) {
  auto gui = std::make_shared<GuiContext>();
  gui->request_repaint = [wake] {
    std::lock_guard hold(wake->lock);
    wake->now = true;
    wake_loop(*wake);
  };
  gui->request_repaint_after = [wake](std::chrono::milliseconds delay) {
    std::lock_guard hold(wake->lock);
    const auto at = Clock::now() + delay;
    wake->at = wake->at ? std::min(*wake->at, at) : at;
    wake_loop(*wake);
  };
  gui->create_texture = gui_texture_creator();
  gui->copy_to_clipboard = [wake](std::string text) {
    std::lock_guard hold(wake->lock);
    wake->clipboard.push_back(std::move(text));
    wake_loop(*wake);
  };
  return gui;
}

// The loop's own state, reached from GLFW's callbacks through the window's
// user pointer.
struct Loop {
  GLFWwindow* window = nullptr;
  int frames_wanted = 1;  // frames still to draw without waiting
  bool screenshot_wanted = false;
  std::vector<int> keys_pressed;  // since the last frame began
  std::vector<int> keys_tapped;   // pressed and released before a frame saw them
};

Loop& loop_of(GLFWwindow* w) {
  return *static_cast<Loop*>(glfwGetWindowUserPointer(w));
}

// Dear ImGui settles hover and activation one frame after the input.
void input_arrived(GLFWwindow* w) {
  Loop& l = loop_of(w);
  l.frames_wanted = std::max(l.frames_wanted, 3);
}

// Installed before Dear ImGui's own callbacks, which call these first. Dear
// ImGui 1.86 keeps key state only: a key pressed and released between two
// frames would never be seen down, so such a tap is held down for one frame.
void on_key(GLFWwindow* w, int key, int, int action, int) {
  Loop& l = loop_of(w);
  if (action == GLFW_PRESS) l.keys_pressed.push_back(key);
  if (action == GLFW_RELEASE &&
      std::find(l.keys_pressed.begin(), l.keys_pressed.end(), key) != l.keys_pressed.end()) {
    l.keys_tapped.push_back(key);
  }
  input_arrived(w);
}
void on_char(GLFWwindow* w, unsigned int) {
  input_arrived(w);
}
void on_mouse_button(GLFWwindow* w, int, int, int) {
  input_arrived(w);
}
void on_scroll(GLFWwindow* w, double, double) {
  input_arrived(w);
}
void on_cursor(GLFWwindow* w, double, double) {
  input_arrived(w);
}
void on_enter(GLFWwindow* w, int) {
  input_arrived(w);
}
void on_focus(GLFWwindow* w, int) {
  input_arrived(w);
}
void on_size(GLFWwindow* w, int, int) {
  input_arrived(w);
}
void on_refresh(GLFWwindow* w) {
  input_arrived(w);
}

std::string glfw_error() {
  const char* description = nullptr;
  glfwGetError(&description);
  return description ? description : "unknown error";
}

void set_icon(GLFWwindow* window, std::optional<video::RgbaImage>& icon) {
  if (!icon) return;  // the system's default icon
  GLFWimage image{icon->width, icon->height, icon->rgba.data()};
  glfwSetWindowIcon(window, 1, &image);
}

// The window with its OpenGL context, through EGL where the system has an EGL
// that makes desktop OpenGL contexts, else through the system's own context
// API (GLX, WGL). Choosing a GLX configuration asks the X server's every
// configuration for each of its attributes, each question checked again by
// the GL libraries; under a software renderer that is tens of milliseconds
// of the start, which EGL's choice does not cost. The same renderer draws
// the same pixels either way.
// On Windows only WGL is asked: GLFW would look for an EGL library by its
// bare name along the DLL search path, which may hold someone else's.
GLFWwindow* create_window() {
  const std::string title(kWindowTitle);
#ifndef _WIN32
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  if (GLFWwindow* window =
          glfwCreateWindow(kWindowWidth, kWindowHeight, title.c_str(), nullptr, nullptr)) {
    return window;
  }
#endif
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
  return glfwCreateWindow(kWindowWidth, kWindowHeight, title.c_str(), nullptr, nullptr);
}

// Jobs asked for before the first frame is on screen start right after it:
// their threads (the video decoder, the start-up's requests) would take the
// processor and the memory that the first picture is made with. GUI thread.
struct HeldJobs {
  bool released = false;
  std::vector<std::function<void()>> starts;
};

template <typename... Args>
void hold_until_shown(std::function<void(Args...)>& start, const std::shared_ptr<HeldJobs>& held) {
  start = [held, real = std::move(start)](Args... args) {
    if (held->released) return real(std::move(args)...);
    // Shared, so that the start stays copyable with arguments that only move.
    auto kept = std::make_shared<std::tuple<Args...>>(std::move(args)...);
    held->starts.push_back([real, kept] {
      std::apply([&real](Args&... a) { real(std::move(a)...); }, *kept);
    });
  };
}

Jobs held_until_shown(Jobs jobs, const std::shared_ptr<HeldJobs>& held) {
  hold_until_shown(jobs.video, held);
  hold_until_shown(jobs.startup, held);
  hold_until_shown(jobs.play, held);
  hold_until_shown(jobs.skin, held);
  hold_until_shown(jobs.sign_in, held);
  hold_until_shown(jobs.redeem, held);
  hold_until_shown(jobs.default_pack, held);
  return jobs;
}

void release_jobs(HeldJobs& held) {
  if (held.released) return;
  held.released = true;
  for (auto& start : std::exchange(held.starts, {})) start();
}

// Blocks until input, a job's request or the next timed repaint.
void wait(Loop& l, Wake& wake) {
  std::optional<Clock::time_point> at;
  {
    std::lock_guard hold(wake.lock);
    if (wake.now) {
      wake.now = false;
      l.frames_wanted = std::max(l.frames_wanted, 1);
    }
    if (wake.at && *wake.at <= Clock::now()) {
      wake.at.reset();
      l.frames_wanted = std::max(l.frames_wanted, 1);
    }
    at = wake.at;
  }
  if (l.frames_wanted > 0) {
    glfwPollEvents();
  } else if (at) {
    const double seconds = std::chrono::duration<double>(*at - Clock::now()).count();
    glfwWaitEventsTimeout(std::max(seconds, 0.0));
  } else {
    glfwWaitEvents();
  }
}

}  // namespace

Texture read_framebuffer(int width, int height) {
  Texture t;
  t.name = "screenshot";
  t.width = width;
  t.height = height;
  std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  t.rgba.resize(bottom_up.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::copy_n(bottom_up.data() + (height - 1 - y) * row, row, t.rgba.data() + y * row);
  }
  for (std::size_t i = 3; i < t.rgba.size(); i += 4) t.rgba[i] = 255;
  return t;
}

void close_window(GLFWwindow* window, TextureStore& store) {
  clear_textures(store);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
}

int run_window(bool autoplay, const std::function<bool(int frames)>& after_frame) {
  platform::prefer_large_pages_at_start();
  // Creating the window and its OpenGL context takes most of the start; the
  // pictures and the font are made meanwhile, for the size asked for.
  std::future<Preload> preloading = start_preload(
      ui_scale(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight)).s);
  glfwSetErrorCallback(nullptr);
  if (!glfwInit()) {
    std::fprintf(stderr, "Error: %s\n", glfw_error().c_str());
    return 1;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  GLFWwindow* window = create_window();
  if (!window) {
    std::fprintf(stderr, "Error: %s\n", glfw_error().c_str());
    glfwTerminate();
    return 1;
  }
  glfwSetWindowSizeLimits(window, kMinWindowWidth, kMinWindowHeight, GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
  Preload preload = preloading.get();
  set_icon(window, preload.icon);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  Loop loop;
  loop.window = window;
  glfwSetWindowUserPointer(window, &loop);
  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, on_char);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetCursorPosCallback(window, on_cursor);
  glfwSetCursorEnterCallback(window, on_enter);
  glfwSetWindowFocusCallback(window, on_focus);
  glfwSetWindowSizeCallback(window, on_size);
  glfwSetWindowRefreshCallback(window, on_refresh);

  IMGUI_CHECKVERSION();
  // The context draws with the baked atlas; `preload` keeps it until the end.
  ImGui::CreateContext(preload.fonts.get());
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is kept between runs
  io.LogFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;  // a blinking cursor would keep the window busy
  int width = 0, height = 0;
  glfwGetWindowSize(window, &width, &height);
  // Baked again only when the system gave the window another size.
  bake_fonts(*io.Fonts, ui_scale(static_cast<float>(width), static_cast<float>(height)).s,
             Glyphs::Latin1);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");

  auto wake = std::make_shared<Wake>();
  auto store = make_texture_store();
  Host host;
  host.gui = jobs_context(wake);
  host.close = [window] { glfwSetWindowShouldClose(window, GLFW_TRUE); };
  host.minimise = [window] { glfwIconifyWindow(window); };
  host.take_screenshot = [&loop] { loop.screenshot_wanted = true; };
  host.repaint = [&loop] { loop.frames_wanted = std::max(loop.frames_wanted, 1); };
  host.repaint_after = [wake](double seconds) {
    std::lock_guard hold(wake->lock);
    const auto at = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(seconds));
    wake->at = wake->at ? std::min(*wake->at, at) : at;
  };
  host.exit = [](int code) {
    std::fflush(nullptr);
    platform::exit_process(code);
  };
  host.texture = [store](const TextureHandle& h) { return texture_id(*store, h); };
  host.replace_picture = [store](TextureHandle& h, Texture t) {
    replace_picture(*store, h, std::move(t));
  };
  host.open_link = [](const std::string& url) { return platform::open_url(url); };
  auto held_jobs = std::make_shared<HeldJobs>();
  host.jobs = held_until_shown(detached_jobs(), held_jobs);
  host.still = std::move(preload.still);
  host.pictures = std::move(preload.pictures);

  std::unique_ptr<App> app = create_app(host, autoplay);
  int shown = 0;
  bool drawn = false;  // a first frame is on screen
  // Every glyph of the font, for the scale in the atlas, being baked.
  std::shared_ptr<FontJob> full_fonts;

  while (!glfwWindowShouldClose(window)) {
    wait(loop, *wake);
    if (glfwWindowShouldClose(window)) break;
    loop.frames_wanted = std::max(loop.frames_wanted - 1, 0);
    {
      // This frame serves a timed repaint that is due; the frame asks anew.
      std::lock_guard hold(wake->lock);
      if (wake->at && *wake->at <= Clock::now() + std::chrono::milliseconds(1)) wake->at.reset();
    }
    for (int key : loop.keys_tapped) {
      if (key >= 0 && key < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[key] = true;
    }
    const std::vector<int> tapped = std::move(loop.keys_tapped);
    loop.keys_tapped.clear();
    loop.keys_pressed.clear();
    {
      std::vector<std::string> texts;
      {
        std::lock_guard hold(wake->lock);
        texts.swap(wake->clipboard);
      }
      for (const std::string& t : texts) glfwSetClipboardString(window, t.c_str());
    }

    glfwGetWindowSize(window, &width, &height);
    // A new scale gets Latin-1 at once and the rest of the font once baked.
    if (bake_fonts(*io.Fonts, ui_scale(static_cast<float>(width), static_cast<float>(height)).s,
                   Glyphs::Latin1)) {
      refresh_font_texture();
    }
    if (drawn && !baked_all_glyphs()) {
      // Started after the first frame, which it would otherwise slow down.
      if (full_fonts) {
        if (std::optional<FontBake> bake = take_fonts(*full_fonts)) {
          full_fonts.reset();
          if (bake->scale == baked_scale()) {
            install_fonts(*io.Fonts, *bake);
            refresh_font_texture();
          }
        }
      }
      if (!full_fonts && !baked_all_glyphs()) {
        full_fonts = start_full_fonts(baked_scale(), [gui = host.gui] { gui->request_repaint(); });
      }
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    update(*app, host);
    host.screenshot.reset();
    ImGui::Render();

    int fb_w = 0, fb_h = 0;
    glfwGetFramebufferSize(window, &fb_w, &fb_h);
    glViewport(0, 0, fb_w, fb_h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // A screenshot shows the window as it stays: with every glyph baked.
    if (loop.screenshot_wanted && baked_all_glyphs() && fb_w > 0 && fb_h > 0) {
      loop.screenshot_wanted = false;
      host.screenshot = read_framebuffer(fb_w, fb_h);
      loop.frames_wanted = std::max(loop.frames_wanted, 1);
    }
    glfwSwapBuffers(window);
    drawn = true;
    release_jobs(*held_jobs);
    collect_textures(*store);
    if (after_frame && !after_frame(++shown)) glfwSetWindowShouldClose(window, GLFW_TRUE);

    for (int key : tapped) {
      if (key >= 0 && key < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[key] = false;
    }
    if (!tapped.empty()) loop.frames_wanted = std::max(loop.frames_wanted, 2);
  }

  // Jobs keep running until the process ends; from here on their requests
  // reach nothing.
  {
    std::lock_guard hold(wake->lock);
    wake->open = false;
  }
  app.reset();
  close_window(window, *store);
  return 0;
}

}  // namespace corvind::ui
