// Stands in for a running launcher at its start: runs the start-up work
// against the world that CORVIND_ENDPOINTS names, with the per-user folder
// under APPDATA. A self-update ends this process with code 0 after starting
// the new file; when the work returns instead, no update took place: the
// status text is printed and the code is 3.
#include <iostream>

#include "core/endpoints.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "play/startup.h"

int main() {
  if (corvind::Status loaded = corvind::init_endpoints_from_environment(); !loaded) {
    std::cerr << loaded.error() << "\n";
    return 2;
  }
  const corvind::SharedHandle shared = corvind::make_shared_state();
  corvind::play::startup_worker(
      {corvind::user_dir(), std::nullopt, shared, std::make_shared<const corvind::GuiContext>()});
  std::cout << corvind::lock_state(shared)->status << "\n";
  return 3;
}
