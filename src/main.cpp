// corvind-launcher: the launcher's executable.
//
//   corvind-launcher [--autoplay]
//
// With "--autoplay" and a saved account, a play run starts as soon as the
// window exists and the window closes once the game has started.
#include <cstdio>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "platform/platform.h"
#include "ui/app.h"
#include "ui/window.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const bool autoplay = corvind::ui::autoplay_flag(args);
  if (auto loaded = corvind::init_endpoints_from_environment(); !loaded) {
    std::fprintf(stderr, "Error: %s\n", loaded.error().c_str());
    return 1;
  }
  const int code = corvind::ui::run_window(autoplay);
  // Worker threads are not waited for: the process ends here with them.
  std::fflush(nullptr);
  corvind::platform::exit_process(code);
}
