// Game installation against curl, in one run over one stand-in world on
// 127.0.0.1 serving a game of realistic shape (about 4,000 asset objects, 100
// libraries, 300 runtime files):
//
//   1. cold installs with install_game into fresh folders, and
//      `curl --parallel --parallel-max 16` fetching the very requests that the
//      first cold install made (documents included) into fresh folders, rounds
//      alternating who goes first; prints the medians and their ratio;
//   2. a second install over a complete installation: prints its wall time,
//      the requests it made (only the runtime list and manifest) and whether
//      any download job survived.
//
//   install_bench [ROUNDS] [WORK_DIR]     (bench/install.sh builds and runs it)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/text.h"
#include "curl_peer.h"
#include "game/install.h"
#include "platform/platform.h"
#include "timing.h"
#include "world/game_world.h"

namespace fs = std::filesystem;
using corvind::format;
using corvind::bench::Clock;
using corvind::bench::median;
using corvind::bench::seconds_since;

namespace {

void fresh(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path work =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "corvind-install-bench";
  const std::string curl = corvind::platform::env_var("CURL").value_or("/usr/bin/curl");

  auto world = corvind::world::World::start();
  if (!world) {
    std::cerr << "install_bench: cannot listen on 127.0.0.1\n";
    return 1;
  }
  const auto game = corvind::world::serve_game(*world, corvind::world::realistic_game());
  if (!game) {
    std::cerr << "install_bench: " << game.error() << "\n";
    return 1;
  }
  corvind::set_endpoints(world->endpoints());
  const corvind::StatusFn quiet = [](const std::string&, float) {};

  std::uint64_t bytes = 0;
  for (const auto& f : game->files) bytes += f.size;
  std::cout << format(
      "game: {} files served, {} MiB; {} asset names, {} Fabric libraries, {} vanilla libraries\n",
      game->files.size(), bytes / (1024 * 1024), game->asset_index["objects"].size(),
      game->profile["libraries"].size(), game->version["libraries"].size());

  std::vector<double> ours, theirs;
  std::vector<std::string> requested;  // paths of the first cold install, in order
  const fs::path ours_dir = work / "ours", curl_dir = work / "curl", config = work / "curl.cfg";

  const auto run_ours = [&]() -> bool {
    fresh(ours_dir);
    world->clear_requests();
    const auto start = Clock::now();
    const auto installed =
        corvind::game::install_game(ours_dir / "Corvind", game->mc, game->loader, quiet);
    const double wall = seconds_since(start);
    if (!installed) {
      std::cerr << "install_bench: install failed: " << installed.error() << "\n";
      return false;
    }
    if (requested.empty()) {
      for (const auto& r : world->requests()) requested.push_back(r.path);
      corvind::bench::write_curl_config(config, *world, requested, curl_dir);
    }
    ours.push_back(wall);
    std::cout << format("  ours  {} s  ({} requests)\n", wall, world->requests().size());
    return true;
  };
  const auto run_curl = [&] {
    return corvind::bench::curl_round("install_bench", curl, config, curl_dir, requested.size(),
                                      theirs);
  };

  fs::create_directories(work);
  if (!corvind::bench::alternate_rounds(rounds, run_ours, run_curl)) return 1;
  const double m_ours = median(ours), m_curl = median(theirs);
  std::cout << format(
      "cold install median: ours {} s, curl {} s, ratio ours/curl {} (target <= 1.10)\n", m_ours,
      m_curl, m_ours / m_curl);

  // Everything present: the two runtime documents and nothing else.
  std::vector<double> warm;
  std::size_t requests = 0;
  bool only_runtime = true;
  for (int i = 0; i < 5; ++i) {
    world->clear_requests();
    const auto start = Clock::now();
    const auto again =
        corvind::game::install_game(ours_dir / "Corvind", game->mc, game->loader, quiet);
    warm.push_back(seconds_since(start));
    if (!again) {
      std::cerr << "install_bench: second install failed: " << again.error() << "\n";
      return 1;
    }
    const auto log = world->requests();
    requests = log.size();
    only_runtime = only_runtime && log.size() == 2 && log[0].path == game->runtime_list_path &&
                   log[1].path == game->runtime_manifest_path;
  }
  std::cout << format(
      "second install: median {} ms, worst {} ms (target < 100 ms); {} requests, {}\n",
      median(warm) * 1000, *std::max_element(warm.begin(), warm.end()) * 1000, requests,
      only_runtime ? "only the runtime list and manifest, no download job"
                   : "UNEXPECTED requests beyond the runtime documents");
  fs::remove_all(work);
  return only_runtime ? 0 : 1;
}
