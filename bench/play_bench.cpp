// Play runs against curl, in one run over one stand-in world on 127.0.0.1
// serving a game of realistic shape (about 4,000 asset objects, 100 libraries,
// 300 runtime files) and the generated pack of about 200 mods:
//
//   1. cold play runs (offline account) from the start of play_worker to the
//      game started, into fresh folders, and `curl --parallel --parallel-max
//      16` fetching the very requests the first cold run made into fresh
//      folders, rounds alternating who goes first; prints the medians and
//      their ratio (target <= 1.10);
//   2. warm play runs over the complete installation: prints the requests
//      they made (only pack.toml, the index, the runtime list and the runtime
//      manifest may be fetched), whether any file was fetched (and so hashed),
//      and their median beside a floor measured in the same run: curl making
//      those requests once each, plus one metadata query of every installed
//      file (target <= 1.5 x the floor).
//
//   play_bench [ROUNDS] [WORK_DIR]     (bench/play.sh builds and runs it)
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/text.h"
#include "curl_peer.h"
#include "platform/platform.h"
#include "play_run.h"
#include "timing.h"
#include "world/game_world.h"
#include "world/mods_world.h"

namespace fs = std::filesystem;
using corvind::format;
using corvind::bench::Clock;
using corvind::bench::fresh;
using corvind::bench::median;
using corvind::bench::play;
using corvind::bench::Reports;
using corvind::bench::Run;
using corvind::bench::seconds_since;

namespace {

// One metadata query of every file below `root`; the count of files.
std::size_t query_every_file(const fs::path& root) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (fs::is_regular_file(fs::status(it->path(), ec))) ++n;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path work =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "corvind-play-bench";
  const std::string curl = corvind::platform::env_var("CURL").value_or("/usr/bin/curl");

  auto world = corvind::world::World::start();
  if (!world) {
    std::cerr << "play_bench: cannot listen on 127.0.0.1\n";
    return 1;
  }
  const auto served = corvind::bench::serve_realistic_play(*world);
  if (!served) {
    std::cerr << "play_bench: " << served.error() << "\n";
    return 1;
  }
  const auto& game = served->game;
  const auto& pack = served->pack;
  corvind::set_endpoints(world->endpoints());

  std::uint64_t game_bytes = 0;
  for (const auto& f : game.files) game_bytes += f.size;
  std::cout << format("game: {} files served, {} MiB; pack: {} mods, {} files, {} MiB\n",
                      game.files.size(), game_bytes / (1024 * 1024), pack.mods,
                      pack.game_files.size(), pack.bytes / (1024 * 1024));

  const auto shared = corvind::make_shared_state();
  std::vector<double> ours, theirs;
  std::vector<std::string> requested;  // paths of the first cold run, in order
  const fs::path ours_dir = work / "ours", curl_dir = work / "curl", config = work / "curl.cfg";
  const fs::path data = ours_dir / "Corvind";

  const auto run_ours = [&]() -> bool {
    fresh(ours_dir);
    world->clear_requests();
    Reports reports;
    const Run run = play(data, shared, reports);
    if (!run.error.empty()) {
      std::cerr << "play_bench: play run failed: " << run.error << "\n";
      return false;
    }
    if (requested.empty()) {
      for (const auto& r : world->requests()) requested.push_back(r.path);
      corvind::bench::write_curl_config(config, *world, requested, curl_dir);
    }
    ours.push_back(run.wall);
    std::cout << format("  ours  {} s  ({} requests); statuses at", run.wall,
                        world->requests().size());
    for (const auto& [kind, at] : reports.phases)
      std::cout << format(" {} ms {},", int(at * 1000), kind);
    std::cout << "\n";
    return true;
  };
  const auto run_theirs = [&] {
    return corvind::bench::curl_round("play_bench", curl, config, curl_dir, requested.size(),
                                      theirs);
  };

  fs::create_directories(work);
  if (!corvind::bench::alternate_rounds(rounds, run_ours, run_theirs)) return 1;
  const double m_ours = median(ours), m_curl = median(theirs);
  std::cout << format(
      "cold play run median: ours {} s, curl {} s, ratio ours/curl {} (target <= 1.10)\n", m_ours,
      m_curl, m_ours / m_curl);

  // Everything installed, the pack unchanged.
  const std::vector<std::string> allowed = {"/pack/pack.toml", "/pack/index.toml",
                                            game.runtime_list_path, game.runtime_manifest_path};
  std::vector<double> warm, floor;
  std::vector<std::string> last_requests;
  std::size_t fetched_files = 0, installed = 0;
  for (int i = 0; i < 5; ++i) {
    world->clear_requests();
    Reports reports;
    const Run run = play(data, shared, reports);
    if (!run.error.empty()) {
      std::cerr << "play_bench: warm play run failed: " << run.error << "\n";
      return 1;
    }
    warm.push_back(run.wall);
    fetched_files += reports.progress;
    last_requests.clear();
    for (const auto& r : world->requests()) last_requests.push_back(r.path);

    std::vector<std::string> args = {"-sS", "--fail"};
    for (const std::string& path : allowed) {
      args.push_back(world->url(path));
      args.push_back("-o");
      args.push_back((work / "floor" / fs::path(path).filename()).string());
    }
    fs::create_directories(work / "floor");
    std::string why;
    const auto start = Clock::now();
    if (!corvind::bench::run_curl(curl, args, why)) {
      std::cerr << "play_bench: curl failed: " << why << "\n";
      return 1;
    }
    installed = query_every_file(data);
    floor.push_back(seconds_since(start));
  }
  const bool only_allowed = last_requests == allowed;
  std::cout << "warm play run requests:";
  for (const std::string& path : last_requests) std::cout << " " << path;
  std::cout << "\n";
  std::cout << format(
      "warm play run: median {} ms, floor {} ms (curl, {} requests, + {} metadata queries), "
      "ratio {} (target <= 1.5); {}; {}\n",
      median(warm) * 1000, median(floor) * 1000, allowed.size(), installed,
      median(warm) / median(floor),
      only_allowed ? "only pack.toml, the index, the runtime list and manifest"
                   : "UNEXPECTED requests",
      fetched_files == 0 ? "no file fetched or hashed" : "FILES FETCHED");
  fs::remove_all(work);
  return only_allowed && fetched_files == 0 ? 0 : 1;
}
