// Pack resolution against curl. One stand-in world on 127.0.0.1 serves the real
// austere pack (pack.toml, index.toml, 189 metafiles). Each round resolves it
// cold (no pack-state.json, a fresh client) and lets
// `curl --parallel --parallel-max 16` fetch the same 191 files, alternating who
// goes first; then one warm resolution against the state the cold one would
// leave must make exactly 2 requests and start no worker thread.
//
//   pack_bench [ROUNDS]   (default 7; prints medians and the ratio ours/curl)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/text.h"
#include "pack/resolve.h"
#include "timing.h"
#include "world/pack_world.h"

namespace fs = std::filesystem;
using namespace corvind;
using corvind::bench::Clock;
using corvind::bench::median;
using corvind::bench::seconds_since;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path pack_dir = fs::path(CORVIND_FIXTURES) / "packs/austere";
  const fs::path work = fs::temp_directory_path() / "corvind-pack-bench";
  fs::remove_all(work);
  fs::create_directories(work);

  auto world = world::World::start();
  if (!world) return std::fprintf(stderr, "world did not start\n"), 1;
  set_endpoints(world->endpoints());
  auto files = world::read_pack_folder(pack_dir);
  if (!files) return std::fprintf(stderr, "%s\n", files.error().c_str()), 1;
  world::serve_pack_files(*world, *files);

  // The same 191 addresses resolution fetches: pack.toml, the index, each metafile.
  std::vector<std::string> urls = {world->url("/pack/pack.toml"), world->url("/pack/index.toml")};
  for (const auto& [name, body] : *files)
    if (name.ends_with(".pw.toml"))
      urls.push_back(world->url(world::pack_file_path("/pack/", name)));
  const fs::path config = work / "curl.cfg";
  {
    std::ofstream out(config);
    for (const auto& u : urls) out << "url = \"" << u << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string curl = format(
      "curl --silent --show-error --no-progress-meter --fail --parallel --parallel-max 16 --config "
      "'{}'",
      path_text(config));

  const fs::path state = work / "pack-state.json";
  std::vector<double> ours, theirs;
  pack::ResolvedPack last;
  for (int round = 0; round < rounds; ++round) {
    auto run_ours = [&] {
      fs::remove(state);
      auto client = net::make_client({});
      const auto start = Clock::now();
      auto r = pack::resolve_pack(*client, pack::default_pack_source(), state);
      ours.push_back(seconds_since(start));
      if (!r) {
        std::fprintf(stderr, "resolution failed: %s\n", r.error().c_str());
        std::exit(1);
      }
      last = std::move(*r);
    };
    auto run_curl = [&] {
      const auto start = Clock::now();
      const int rc = std::system(curl.c_str());
      theirs.push_back(seconds_since(start));
      if (rc != 0) {
        std::fprintf(stderr, "curl failed (%d)\n", rc);
        std::exit(1);
      }
    };
    if (round % 2 == 0)
      run_ours(), run_curl();
    else
      run_curl(), run_ours();
  }

  // Warm: the state a successful synchronisation of the last result leaves behind.
  std::ofstream(state, std::ios::binary) << pack::pack_state_to_json(pack::State{last.metas, {}});
  world->clear_requests();
  pack::ResolveStats stats;
  const auto warm_start = Clock::now();
  auto warm = pack::resolve_pack(pack::default_pack_source(), state);
  const double warm_s = seconds_since(warm_start);
  const std::size_t warm_requests = world->requests().size();
  // The shared client resolved; run it once more with stats for the thread count.
  auto counted =
      pack::resolve_pack(net::shared_client(), pack::default_pack_source(), state, &stats);

  const double a = median(ours), b = median(theirs);
  std::printf("files fetched cold: %zu (%zu entries resolved)\n", urls.size(), last.entries.size());
  std::printf("cold resolution, median of %d: %.1f ms\n", rounds, a * 1000);
  std::printf("curl --parallel --parallel-max 16, median of %d: %.1f ms\n", rounds, b * 1000);
  std::printf("ratio ours/curl: %.2f (target at most 1.30)\n", a / b);
  std::printf("warm resolution: %.1f ms, %zu requests, %zu worker threads\n", warm_s * 1000,
              warm_requests, stats.worker_threads);
  fs::remove_all(work);
  const bool ok = warm && counted && warm_requests == 2 && stats.worker_threads == 0;
  if (!ok) std::fprintf(stderr, "warm resolution did not stay at 2 requests and no thread\n");
  return ok ? 0 : 1;
}
