// The peer the benchmarks measure against: `curl --parallel --parallel-max 16`
// replaying, from a config file, the requests one of our runs made, in rounds
// that alternate who goes first.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/platform.h"
#include "timing.h"
#include "world/world.h"

namespace corvind::bench {

// One "url" and "output" pair per request path, the outputs numbered in `out_dir`.
inline void write_curl_config(const std::filesystem::path& config, const world::World& world,
                              const std::vector<std::string>& paths,
                              const std::filesystem::path& out_dir) {
  std::ofstream out(config, std::ios::trunc);
  for (std::size_t i = 0; i < paths.size(); ++i)
    out << "url = \"" << world.url(paths[i]) << "\"\noutput = \""
        << (out_dir / format("f{}", i)).string() << "\"\n";
}

// Runs curl with `args`; false, with curl's complaint in `why`, when it fails.
inline bool run_curl(const std::string& curl, const std::vector<std::string>& args,
                     std::string& why) {
  const auto ran = platform::run_capture(curl, args, &why);
  if (ran && ran->exit_code == 0) return true;
  if (ran) why = ran->err;
  return false;
}

// The wall time of curl fetching every request of `config`, 16 at a time.
inline std::optional<double> run_curl_parallel(const std::string& curl,
                                               const std::filesystem::path& config,
                                               std::string& why) {
  const auto start = Clock::now();
  if (!run_curl(curl,
                {"--parallel", "--parallel-max", "16", "-sS", "--fail", "-K", config.string()},
                why))
    return std::nullopt;
  return seconds_since(start);
}

// One round of the peer: empties `out_dir`, runs curl over `config`, notes
// and prints its wall time; false, with a message naming `bench`, on failure.
inline bool curl_round(const char* bench, const std::string& curl,
                       const std::filesystem::path& config, const std::filesystem::path& out_dir,
                       std::size_t requests, std::vector<double>& walls) {
  std::filesystem::remove_all(out_dir);
  std::filesystem::create_directories(out_dir);
  std::string why;
  const auto wall = run_curl_parallel(curl, config, why);
  if (!wall) {
    std::cerr << bench << ": curl failed: " << why << "\n";
    return false;
  }
  walls.push_back(*wall);
  std::cout << format("  curl  {} s  ({} requests)\n", *wall, requests);
  return true;
}

// The first round goes ours first, so that curl replays the requests our run
// made; then they alternate. False at the first failure.
inline bool alternate_rounds(int rounds, const std::function<bool()>& ours,
                             const std::function<bool()>& theirs) {
  for (int round = 1; round <= rounds; ++round) {
    std::cout << format("round {}\n", round);
    const bool ours_first = round % 2 == 1;
    if (ours_first && !ours()) return false;
    if (!theirs()) return false;
    if (!ours_first && !ours()) return false;
  }
  return true;
}

}  // namespace corvind::bench
