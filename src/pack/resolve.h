// Pack resolution: pack.toml, then the index (digest checked), then one metafile
// per mod (each digest checked) fetched by up to 16 worker threads, with the
// metafiles whose index hash is unchanged taken from the play folder's
// pack-state.json instead. Downloads no mod file and writes nothing.
//
// Runs on the calling job's thread and blocks until its workers are done; several
// resolutions may run at once (they share only the HTTP client).
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/records.h"
#include "core/result.h"
#include "net/http.h"
#include "pack/source.h"
#include "pack/state.h"

namespace corvind::pack {

struct ResolvedPack {
  std::string minecraft;
  std::string fabric;
  std::vector<Entry> entries;  // plain files in index order, then the metafiles' entries
  Metas metas;                 // the cache the next resolution of this folder starts from
  std::map<std::string, Optional> optional;  // entry path -> optional part, byte order
  bool operator==(const ResolvedPack&) const = default;
};

// One metafile to fetch.
struct MetaJob {
  std::string path;         // as the index writes it
  std::string hash;         // index hash of the metafile text
  std::string hash_format;  // the entry's own, else the index's
};

// An entry, none for a server-side metafile, or an error text.
struct MetaResult {
  std::string path;
  std::string hash;
  std::variant<std::optional<Entry>, std::string> outcome;
};

// What a set of workers shares. The job list and the source are only read; the
// counter hands out jobs; `lock` guards `results` and is held only to append.
struct WorkerShared {
  net::Client& client;
  const std::vector<MetaJob>& jobs;
  const PackSource& source;
  std::string curseforge_base;  // the CurseForge file service, read once per resolution
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::vector<MetaResult>& results;  // in the order the workers finished them
};

// What a resolution did besides its result; for tests and the benchmark.
struct ResolveStats {
  std::size_t worker_threads = 0;  // threads started for the metafiles
};

Result<ResolvedPack> resolve_pack(const PackSource& source,
                                  const std::filesystem::path& state_file);
Result<ResolvedPack> resolve_pack(net::Client& client, const PackSource& source,
                                  const std::filesystem::path& state_file,
                                  ResolveStats* stats = nullptr);

// Starts min(jobs, 16) workers (none without jobs), waits for all, and returns
// how many threads it started.
std::size_t run_pack_workers(net::Client& client, const std::vector<MetaJob>& jobs,
                             const PackSource& source, std::vector<MetaResult>& results);
void pack_entry_worker(WorkerShared& shared);

// The outcome of one metafile: what a worker appends for `job`.
MetaResult resolve_meta_job(net::Client& client, const MetaJob& job, const PackSource& source,
                            const std::string& curseforge_base);

// Refuses, with "{}: ruta fuera de la carpeta del juego", a path that would leave
// the game folder or name it whole: absolute, with a drive or root prefix, a
// ".." component, a control character, nothing but "." components, or a name
// Windows would read otherwise (core/inside_path.h has the rules).
Status check_entry_path(std::string_view path);

// Where a metafile's mod goes: the metafile's folder, "/", `filename`.
std::string mod_path(std::string_view metafile_path, std::string_view filename);

}  // namespace corvind::pack
