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
#include "net/atomic_file.h"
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

// One body fetched to disk, the way each job of a batch is: sent with the retry
// policy of send_with_retry, hashed as it arrives and written to the ".part"
// file of `path`, so that it is never held whole in memory. A body over
// `limit` bytes, announced or received, is refused. The ".part" file is opened
// by the first byte (a failure before any body creates no folder and no file).
struct StreamedBody {
  PartFile part;       // complete and still open: commit() names it, discard() drops it
  std::string digest;  // lower-case hex of every byte received; empty without a kind
};
struct StreamFailure {
  std::string text;
  // Writing the ".part" file failed: it is left behind, as every failed write
  // leaves it, and fetching again would not help. Any other failure removed it.
  bool write_failed = false;
};
std::expected<StreamedBody, StreamFailure> stream_to_part(
    Client& client, const std::string& url, const std::filesystem::path& path,
    std::optional<HashKind> kind, WriteOptions options = {},
    std::optional<std::size_t> limit = std::nullopt);

}  // namespace corvind::net
