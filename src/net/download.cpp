// The download batch. Bodies stream straight into each destination's ".part"
// file while they are hashed, so a batch of large files costs a few buffers of
// memory per worker instead of whole files; the file takes its final name only
// once its digest matched.
#include "net/download.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "core/text.h"
#include "net/atomic_file.h"

namespace corvind::net {

namespace fs = std::filesystem;

namespace {

constexpr int kAttempts = 3;

// Shared by the workers of one batch; lives on download_all's stack.
struct Batch {
  Client& client;
  const std::vector<DownloadJob>& jobs;
  const ProgressFn& progress;
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> done{0};
  std::mutex error_lock;             // guards `error`, held only to test or replace it
  std::optional<std::string> error;  // the last job error recorded
};

// A present file is trusted: it is neither fetched nor verified again.
bool keep_present(const DownloadJob& job) {
  std::error_code ec;
  const fs::file_status status = fs::status(job.path, ec);
  if (ec || !fs::exists(status)) return false;
  if (!job.size) return true;
  const std::uintmax_t length = fs::file_size(job.path, ec);
  return !ec && length == *job.size;
}

std::vector<DownloadJob> jobs_to_fetch(std::vector<DownloadJob> jobs) {
  // The first job for a destination wins, so no two workers share a ".part".
  std::set<fs::path> seen;
  std::vector<DownloadJob> kept;
  for (DownloadJob& job : jobs) {
    if (!seen.insert(job.path).second) continue;
    if (keep_present(job)) continue;
    kept.push_back(std::move(job));
  }
  return kept;
}

struct Attempt {
  Status result;
  bool write_failed = false;  // the file could not be written: retrying does not help
};

Attempt fetch_once(Client& client, const DownloadJob& job) {
  auto body = stream_to_part(client, job.url, job.path,
                             job.hash ? std::optional(job.hash_kind) : std::nullopt);
  if (!body) return {fail(std::move(body.error().text)), body.error().write_failed};
  if (job.hash && !digest_matches(body->digest, *job.hash)) {
    discard(body->part);
    return {fail(format("hash mismatch for {}", job.url))};
  }
  if (Status committed = commit(body->part); !committed) return {committed, true};
  return {};
}

Status fetch_job(Client& client, const DownloadJob& job) {
  std::string last;
  // No pause between attempts: the client waits inside each one already.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Attempt outcome = fetch_once(client, job);
    if (outcome.result) return {};
    if (outcome.write_failed) return outcome.result;
    last = std::move(outcome.result.error());
  }
  return fail(format("{}: {}", job.url, last));
}

bool batch_failed(Batch& batch) {
  std::lock_guard<std::mutex> hold(batch.error_lock);
  return batch.error.has_value();
}

void record_error(Batch& batch, std::string text) {
  std::lock_guard<std::mutex> hold(batch.error_lock);
  batch.error = std::move(text);
}

void download_worker(Batch& batch) {
  try {
    for (;;) {
      const std::size_t i = batch.next.fetch_add(1);
      if (i >= batch.jobs.size()) return;
      // The first error stops new jobs; jobs already running finish.
      if (batch_failed(batch)) return;
      Status fetched = fetch_job(batch.client, batch.jobs[i]);
      if (!fetched) {
        record_error(batch, std::move(fetched.error()));
        return;
      }
      const std::uint64_t done = batch.done.fetch_add(1) + 1;
      if (batch.progress) batch.progress(done, batch.jobs.size());
    }
  } catch (const std::exception& e) {
    // Out of memory, or a throwing progress callable: stop like a failed job
    // rather than take the whole program down from a worker thread.
    record_error(batch, format("download worker failed: {}", e.what()));
  } catch (...) {
    record_error(batch, "download worker failed");
  }
}

}  // namespace

std::expected<StreamedBody, StreamFailure> stream_to_part(Client& client, const std::string& url,
                                                          const fs::path& path,
                                                          std::optional<HashKind> kind,
                                                          WriteOptions options,
                                                          std::optional<std::size_t> limit) {
  std::optional<PartFile> part;
  std::optional<std::string> write_error;
  std::optional<Hasher> hasher;
  if (kind) hasher.emplace(*kind);

  auto open = [&]() -> Status {
    if (part) return {};
    auto opened = open_part(path, options);
    if (!opened) return fail(opened.error());
    part.emplace(std::move(*opened));
    return {};
  };
  const BodySink sink = [&](std::string_view chunk) -> Status {
    Status written = open();
    if (written) {
      if (hasher) hasher->update(chunk);
      written = append(*part, chunk);
    }
    if (!written) write_error = written.error();
    return written;
  };

  Request request;
  request.url = url;
  const Status sent = send_with_retry(client, request, sink, limit);
  if (write_error) return std::unexpected(StreamFailure{std::move(*write_error), true});
  if (!sent) {
    if (part) discard(*part);
    return std::unexpected(StreamFailure{sent.error(), false});
  }
  // An empty body still makes an (empty) file.
  if (Status opened = open(); !opened) return std::unexpected(StreamFailure{opened.error(), true});
  return StreamedBody{std::move(*part), hasher ? hasher->hex_final() : std::string()};
}

Status download_all(Client& client, std::vector<DownloadJob> jobs, const ProgressFn& progress) {
  const std::vector<DownloadJob> kept = jobs_to_fetch(std::move(jobs));
  if (kept.empty()) return {};

  Batch batch{client, kept, progress};
  const std::size_t count = std::min(kept.size(), kMaxDownloadWorkers);
  std::vector<std::thread> workers;
  workers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      workers.emplace_back(download_worker, std::ref(batch));
    } catch (const std::system_error&) {
      break;  // the workers already running take every job between them
    }
  }
  // Without any thread the batch still runs, one file at a time.
  if (workers.empty()) download_worker(batch);
  for (std::thread& worker : workers) worker.join();

  if (batch.error) return fail(std::move(*batch.error));
  return {};
}

Status download_all(std::vector<DownloadJob> jobs, const ProgressFn& progress) {
  return download_all(shared_client(), std::move(jobs), progress);
}

}  // namespace corvind::net
