// The download batch against a stand-in world in another process, so that the
// peak memory measured is the batch's alone.
//
//   download_bench serve DIR         serve the file set; write DIR/list.tsv,
//                                    DIR/curl.cfg and then DIR/ready; run until
//                                    SIGINT or SIGTERM
//   download_bench fetch DIR OUT     fetch DIR/list.tsv into OUT with SHA-1 checks;
//                                    print the wall time and the peak resident size
//
// bench/download.sh runs both beside curl --parallel over the same list.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "net/digest.h"
#include "net/download.h"
#include "world/world.h"

namespace fs = std::filesystem;
using corvind::format;

namespace {

constexpr int kSmallFiles = 2000;
constexpr std::size_t kSmallSize = 64 * 1024;
constexpr int kLargeFiles = 16;
constexpr std::size_t kLargeSize = 64 * 1024 * 1024;

struct Entry {
  std::string url;
  std::string relative;
  std::string sha1;
};

bool write_text(const fs::path& path, const std::string& text) {
  const fs::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
}

int serve(const fs::path& dir) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto world = corvind::world::World::start();
  if (!world) {
    std::cerr << "download_bench: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::ostringstream list, curl;
  auto add = [&](const std::string& path, std::size_t size, std::uint64_t seed, const std::string& rel) {
    auto body = corvind::world::generated_bytes(size, seed);
    world->file(path, body);
    const std::string sha1 = corvind::net::hex_digest(corvind::net::HashKind::Sha1, *body);
    list << world->url(path) << '\t' << rel << '\t' << sha1 << '\n';
    curl << "url = \"" << world->url(path) << "\"\noutput = \"" << rel << "\"\n";
  };
  // Small files first, as an asset batch lists them; the large ones at the end.
  for (int i = 0; i < kSmallFiles; ++i) {
    add(format("/bench/small/{}", i), kSmallSize, i, format("objects/{}/{}", i % 256, i));
  }
  for (int i = 0; i < kLargeFiles; ++i) {
    add(format("/bench/large/{}", i), kLargeSize, 100000 + i, format("large/{}.bin", i));
  }
  fs::create_directories(dir);
  if (!write_text(dir / "list.tsv", list.str()) || !write_text(dir / "curl.cfg", curl.str()) ||
      !write_text(dir / "ready", world->url() + "\n")) {
    std::cerr << "download_bench: cannot write into " << dir << "\n";
    return 1;
  }
  int received = 0;
  sigwait(&stop, &received);
  return 0;
}

int fetch(const fs::path& dir, const fs::path& out) {
  std::ifstream in(dir / "list.tsv");
  std::vector<corvind::net::DownloadJob> jobs;
  std::string line;
  while (std::getline(in, line)) {
    const auto a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    corvind::net::DownloadJob job;
    job.url = line.substr(0, a);
    job.path = out / line.substr(a + 1, b - a - 1);
    job.hash_kind = corvind::net::HashKind::Sha1;
    job.hash = line.substr(b + 1);
    jobs.push_back(std::move(job));
  }
  if (jobs.empty()) {
    std::cerr << "download_bench: no jobs in " << (dir / "list.tsv") << "\n";
    return 1;
  }
  const std::size_t count = jobs.size();
  const corvind::net::ProgressFn progress = [](std::uint64_t, std::uint64_t) {};
  const auto start = std::chrono::steady_clock::now();
  const corvind::Status result = corvind::net::download_all(std::move(jobs), progress);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (!result) {
    std::cerr << "download_bench: " << result.error() << "\n";
    return 1;
  }
  std::printf("files %zu  wall %.3f s  peak rss %.1f MiB\n", count, seconds,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "serve") return serve(args[1]);
  if (args.size() == 3 && args[0] == "fetch") return fetch(args[1], args[2]);
  std::cerr << "usage: download_bench serve DIR | download_bench fetch DIR OUT\n";
  return 2;
}
