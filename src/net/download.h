// A batch of files fetched in parallel, each checked against its digest and
// written under its final name only once it matches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "net/digest.h"
#include "net/http.h"

namespace corvind::net {

struct DownloadJob {
  std::optional<std::uint64_t> size;  // only decides whether a present file stays
  std::string url;                    // also the job's label in error texts
  std::filesystem::path path;
  HashKind hash_kind = HashKind::Sha1;
  std::optional<std::string> hash;  // hex in either case; none: taken unchecked
};

// Called from worker threads, possibly two at once: must be thread-safe.
using ProgressFn = std::function<void(std::uint64_t done, std::uint64_t total)>;

inline constexpr std::size_t kMaxDownloadWorkers = 16;

Status download_all(std::vector<DownloadJob> jobs, const ProgressFn& progress);
Status download_all(Client& client, std::vector<DownloadJob> jobs, const ProgressFn& progress);

}  // namespace corvind::net
