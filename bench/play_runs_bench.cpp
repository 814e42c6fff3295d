// play_runs_bench: cold and warm play runs on their own, without a peer tool
// beside them, so that the same program built for Linux and for Windows (run
// under wine) gives figures to set side by side (bench/windows.sh). One
// stand-in world on 127.0.0.1 serving play_bench's game of realistic shape
// and its generated pack; cold runs install into fresh folders, warm runs
// over the complete installation.
//
//   play_runs_bench [ROUNDS] [WORK_DIR]
//   -> "cold play run median: S s", "warm play run median: S s"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "core/endpoints.h"
#include "core/text.h"
#include "play_run.h"

namespace fs = std::filesystem;
using corvind::format;
using corvind::bench::median;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path work =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "corvind-play-runs-bench";

  auto world = corvind::world::World::start();
  if (!world) {
    std::cerr << "play_runs_bench: cannot listen on 127.0.0.1\n";
    return 1;
  }
  const auto served = corvind::bench::serve_realistic_play(*world);
  if (!served) {
    std::cerr << "play_runs_bench: " << served.error() << "\n";
    return 1;
  }
  corvind::set_endpoints(world->endpoints());

  const auto shared = corvind::make_shared_state();
  const fs::path data = work / "Corvind";
  std::vector<double> cold, warm;
  for (int i = 0; i < 2 * rounds; ++i) {
    if (i < rounds) corvind::bench::fresh(work);
    corvind::bench::Reports reports;
    const corvind::bench::Run run = corvind::bench::play(data, shared, reports);
    if (!run.error.empty()) {
      std::cerr << "play_runs_bench: play run failed: " << run.error << "\n";
      return 1;
    }
    (i < rounds ? cold : warm).push_back(run.wall);
  }
  fs::remove_all(work);
  std::cout << format("cold play run median: {} s\nwarm play run median: {} s\n", median(cold),
                      median(warm));
  return 0;
}
