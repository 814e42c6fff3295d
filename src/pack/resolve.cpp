/*
 * Turns a pack source into a ResolvedPack. It fetches and parses pack.toml, then fetches the
 * index, checks the index's digest and parses it. Plain index files become entries at once, while
 * metafiles are either reused from the previous pack state (same path, same index hash) or queued
 * as MetaJobs. Worker threads share one WorkerShared and claim jobs through an atomic counter.
 * After they finish, every meta's entry is path-checked and appended, and the pack must name both
 * versions.
 */
#include "pack/resolve.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>

#include "core/endpoints.h"
#include "core/file_read.h"
#include "core/inside_path.h"
#include "core/text.h"
#include "pack/formats.h"

namespace corvind::pack {

namespace {

// run_pack_workers starts min(jobs, 16) threads: 5 jobs get 5 threads, 40 jobs get 16.
constexpr std::size_t kMaxWorkers = 16;

// A state file that is missing or cannot be read (a folder in its place
// included) is an empty cache.
Metas cached_metas(const std::filesystem::path& state_file) {
  const auto bytes = read_file(state_file);
  // Any read or parse failure gives an empty cache, so every metafile is fetched again rather than
  // the resolution failing.
  if (!bytes) return {};
  auto state = read_pack_state(*bytes);
  if (!state) return {};
  return std::move(state->metas);
}

std::string curseforge_url(const std::string& base, std::int64_t file_id,
                           std::string_view filename) {
  // For file_id 5180902 the path is base/files/5180/902, and join_url then adds the filename.
  return join_url(format("{}/files/{}/{}", base, file_id / 1000, file_id % 1000), filename);
}

}  // namespace

Status check_entry_path(std::string_view path) {
  if (!inside_components(path)) return fail(format("{}: ruta fuera de la carpeta del juego", path));
  return {};
}

std::string mod_path(std::string_view metafile_path, std::string_view filename) {
  const auto slash = metafile_path.rfind('/');
  // With no slash ("a.pw.toml") or only a leading one ("/a.pw.toml"), the mod path is the bare
  // filename; "mods/s.pw.toml" with "s.jar" gives "mods/s.jar".
  if (slash == std::string_view::npos || slash == 0) return std::string(filename);
  return format("{}/{}", metafile_path.substr(0, slash), filename);
}

MetaResult resolve_meta_job(net::Client& client, const MetaJob& job, const PackSource& source,
                            const std::string& curseforge_base) {
  // An empty optional outcome means a server-side metafile; failed() replaces it with the error
  // text.
  MetaResult result{job.path, job.hash, std::optional<Entry>()};
  auto failed = [&](std::string text) {
    result.outcome = std::move(text);
    return result;
  };
  auto url = resolve_pack_file_url(source, job.path);
  if (!url) return failed(url.error());
  auto text = net::get_text(client, *url);
  if (!text) return failed(text.error());
  // The digest is checked on the raw text before parsing, so a metafile whose hash does not match
  // is refused even if it is valid TOML.
  if (auto ok = check_pack_hash(job.hash_format, job.hash, *text); !ok) return failed(ok.error());
  // Parsed whole before its side counts: a server-side metafile must still be sound.
  auto meta = parse_meta_toml(*text);
  if (!meta) return failed(format("{}: {}", job.path, meta.error()));
  // A server-side metafile still gets its path and hash recorded in metas, so a later resolution
  // with the same hash skips it without fetching.
  if (meta->side && *meta->side == "server") return result;

  Entry entry;
  entry.path = mod_path(job.path, meta->filename);
  // An explicit url wins over the CurseForge id; with neither, the metafile is an error.
  if (meta->download.url) {
    entry.url = *meta->download.url;
  } else if (const auto id = curseforge_file_id(*meta)) {
    entry.url = curseforge_url(curseforge_base, *id, meta->filename);
  } else {
    return failed(format("{}: sin url de descarga", job.path));
  }
  entry.hash_format = meta->download.hash_format;
  entry.hash = meta->download.hash;
  entry.preserve = false;
  // An Optional part is made only when option.optional is true; "default" alone makes nothing.
  if (meta->option && meta->option->optional)
    entry.optional =
        Optional{meta->name, meta->option->description.value_or(""), meta->option->default_};
  result.outcome = std::optional<Entry>(std::move(entry));
  return result;
}

void pack_entry_worker(WorkerShared& shared) {
  for (;;) {
    // Each index is handed out once; the counter passing the end just sends each worker home.
    const std::size_t i = shared.next.fetch_add(1);
    if (i >= shared.jobs.size()) return;
    MetaResult r =
        resolve_meta_job(shared.client, shared.jobs[i], shared.source, shared.curseforge_base);
    // The lock is held only for the append, so results come in finishing order, not job order.
    const std::lock_guard<std::mutex> guard(shared.lock);
    shared.results.push_back(std::move(r));
  }
}

std::size_t run_pack_workers(net::Client& client, const std::vector<MetaJob>& jobs,
                             const PackSource& source, std::vector<MetaResult>& results) {
  // Without jobs no thread starts and 0 is reported to the stats.
  if (jobs.empty()) return 0;
  // The CurseForge base is read once here instead of once per job.
  WorkerShared shared{client, jobs, source, endpoints().curseforge_files, {}, {}, results};
  const std::size_t wanted = std::min(jobs.size(), kMaxWorkers);
  std::vector<std::thread> threads;
  threads.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      // std::thread reports a thread it cannot start by throwing std::system_error.
      threads.emplace_back(pack_entry_worker, std::ref(shared));
    } catch (const std::system_error&) {
      break;  // the threads already running drain the remaining jobs
    }
  }
  // Not even one thread could be had: the jobs still get done, here.
  if (threads.empty()) pack_entry_worker(shared);
  // Every thread is joined before returning, because the workers hold a reference to `shared`,
  // which lives on this stack frame.
  for (auto& t : threads) t.join();
  // Zero also when the jobs ran on the calling thread.
  return threads.size();
}

Result<ResolvedPack> resolve_pack(const PackSource& source,
                                  const std::filesystem::path& state_file) {
  return resolve_pack(net::shared_client(), source, state_file);
}

Result<ResolvedPack> resolve_pack(net::Client& client, const PackSource& source,
                                  const std::filesystem::path& state_file, ResolveStats* stats) {
  auto pack_url = resolve_pack_file_url(source, "pack.toml");
  if (!pack_url) return fail(pack_url.error());
  auto pack_text = net::get_text(client, *pack_url);
  if (!pack_text) return fail(pack_text.error());
  auto pack = parse_pack_toml(*pack_text);
  if (!pack) return fail(format("pack.toml: {}", pack.error()));

  auto index_url = resolve_pack_file_url(source, pack->index.file);
  if (!index_url) return fail(index_url.error());
  auto index_text = net::get_text(client, *index_url);
  if (!index_text) return fail(index_text.error());
  // The index text is hash-checked before parsing, so a changed index is refused as a whole.
  if (auto ok = check_pack_hash(pack->index.hash_format, pack->index.hash, *index_text); !ok)
    return fail(ok.error());
  auto index = parse_index_toml(*index_text);
  if (!index) return fail(index_toml_error(index.error()));

  // An unreadable state only costs refetches, never the resolution.
  const Metas old_metas = cached_metas(state_file);

  ResolvedPack out;
  std::vector<MetaJob> jobs;
  for (const IndexFile& f : index->files) {
    // The entry's own hash format, else the index's, for both plain files and metafile jobs.
    const std::string& format_name = f.hash_format ? *f.hash_format : index->hash_format;
    if (f.metafile) {
      const auto cached = old_metas.find(f.file);
      // The cached pair is reused only when its stored index hash equals the current one; any
      // change in the metafile's hash forces a fetch.
      if (cached != old_metas.end() && cached->second.first == f.hash)
        out.metas[f.file] = cached->second;
      else
        jobs.push_back(MetaJob{f.file, f.hash, format_name});
      continue;
    }
    // Plain files are path-checked here; a metafile's own path is not, but the mod path built from
    // it is checked below.
    if (auto ok = check_entry_path(f.file); !ok) return fail(ok.error());
    auto url = resolve_pack_file_url(source, f.file);
    if (!url) return fail(url.error());
    out.entries.push_back(Entry{f.file, std::move(*url), format_name, f.hash, f.preserve, {}});
  }

  std::vector<MetaResult> results;
  const std::size_t threads = run_pack_workers(client, jobs, source, results);
  if (stats) stats->worker_threads = threads;
  for (MetaResult& r : results) {
    // The first error in finishing order ends the resolution, so when several metafiles fail,
    // which one is reported depends on timing.
    if (auto* error = std::get_if<std::string>(&r.outcome)) return fail(std::move(*error));
    out.metas[r.path] = {r.hash, std::get<std::optional<Entry>>(std::move(r.outcome))};
  }

  // Cached and fresh metas are handled alike; entries without a mod (server-side) are skipped.
  for (const auto& [path, member] : out.metas) {
    if (!member.second) continue;
    const Entry& e = *member.second;
    if (auto ok = check_entry_path(e.path); !ok) return fail(ok.error());
    // Keyed by the mod's path, so if two metafiles name the same path, the one met later replaces
    // the earlier one.
    if (e.optional) out.optional.insert_or_assign(e.path, *e.optional);
    out.entries.push_back(e);
  }

  const auto minecraft = pack->versions.find("minecraft");
  // The versions are checked only after every file has been fetched and checked, so fetch and
  // digest errors are reported first.
  if (minecraft == pack->versions.end()) return fail("pack.toml sin versión de minecraft");
  const auto fabric = pack->versions.find("fabric");
  if (fabric == pack->versions.end()) return fail("pack.toml sin versión de fabric");
  out.minecraft = minecraft->second;
  out.fabric = fabric->second;
  return out;
}

}  // namespace corvind::pack
