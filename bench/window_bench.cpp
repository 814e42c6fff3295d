// window_bench: the launcher's window against its goals.
//
//   window_bench first-frame      time from the start of a new launcher process to
//                                 the first frame shown in a real window (run it
//                                 under Xvfb), the video thread running, counted
//                                 as first_frame.h says
//   window_bench update [FRAMES]  CPU time of one frame update with the video on at
//                                 960 x 600, in a headless Dear ImGui context: the
//                                 layout and the draw lists, the video pictures taken
//                                 from the real video thread, nothing sent to a GPU
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "first_frame.h"
#include "ui/frame.h"
#include "ui/testing/app_harness.h"
#include "ui/window.h"
#include "video/worker.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point started = Clock::now();

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window of a process started at `spawned` (first_frame.h).
int first_frame_of_child(const char* spawned) {
  const auto at = corvind::bench::spawned_at(spawned);
  double from_start = 0, from_main = 0;
  const int code = corvind::ui::run_window(false, [&](int frames) {
    if (frames == 1) {
      from_start = corvind::bench::ms_since(at);
      from_main = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    return false;
  });
  if (code != 0) return code;
  std::printf(
      "first frame shown %.1f ms after the process started, %.1f ms after main began (goal: "
      "under 300 ms)\n",
      from_start, from_main);
  return 0;
}

int update_cost(int frames) {
  using namespace corvind::ui;
  testing::AppHarness h;
  // The real video thread feeds the channel, as in the launcher.
  h.host.jobs.video = [](corvind::video::Sender<corvind::video::VideoFrame> s) {
    auto box = std::make_shared<corvind::video::Sender<corvind::video::VideoFrame>>(std::move(s));
    spawn_detached([box] { corvind::video::video_worker(std::move(*box)); });
  };
  h.start();
  std::vector<double> costs;
  int pictures = 0;
  for (int i = 0; i < frames; ++i) {
    const int before = h.replaced_pictures;
    h.controls.clear();
    h.gui.new_frame(1.0f / 24.0f);
    const double t0 = thread_cpu_seconds();
    update(*h.app, h.host);
    h.gui.render();
    const double t1 = thread_cpu_seconds();
    if (i >= 5) costs.push_back((t1 - t0) * 1e3);  // after the first layouts settle
    pictures += h.replaced_pictures > before;
    // Let the video thread keep up, as the real loop waits between frames.
    timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
  }
  std::sort(costs.begin(), costs.end());
  std::printf(
      "update with video on at 960x600: median %.3f ms, 90th percentile %.3f ms CPU over "
      "%zu frames, %d with a new picture (goal: under 1 ms)\n",
      costs[costs.size() / 2], costs[costs.size() * 9 / 10], costs.size(), pictures);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "first-frame") return corvind::bench::spawn_timed(argv[0], "first-frame-child");
  if (what == "first-frame-child" && argc > 2) return first_frame_of_child(argv[2]);
  if (what == "update") return update_cost(argc > 2 ? std::atoi(argv[2]) : 200);
  std::fprintf(stderr, "usage: window_bench first-frame | update [FRAMES]\n");
  return 2;
}
