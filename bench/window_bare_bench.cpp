// window_bare_bench: the floor of the launcher's first frame. A GLFW window
// made the way the launcher makes its own (OpenGL 3.0 through EGL, 960 x 600,
// no multisampling, no depth or stencil, vertical sync) that only clears and
// swaps; linked with GLFW and OpenGL alone.
//
//   window_bare_bench first-frame   time from the start of a new process to its
//                                   first frame shown (run it under Xvfb)
#include <GLFW/glfw3.h>

#include <cstdio>
#include <string>

#include "first_frame.h"

namespace {

int first_frame_of_child(const char* spawned) {
  const auto at = corvind::bench::spawned_at(spawned);
  if (!glfwInit()) return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  GLFWwindow* window = glfwCreateWindow(960, 600, "bare", nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "no window\n");
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  glfwPollEvents();
  int width = 0, height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glfwSwapBuffers(window);
  const double shown = corvind::bench::ms_since(at);
  glfwDestroyWindow(window);
  glfwTerminate();
  std::printf("bare window: first frame shown %.1f ms after the process started\n", shown);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "first-frame") return corvind::bench::spawn_timed(argv[0], "first-frame-child");
  if (what == "first-frame-child" && argc > 2) return first_frame_of_child(argv[2]);
  std::fprintf(stderr, "usage: window_bare_bench first-frame\n");
  return 2;
}
