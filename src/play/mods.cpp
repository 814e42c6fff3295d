#include "play/mods.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <thread>

#include "core/atomic_file.h"
#include "core/file_read.h"
#include "core/text.h"
#include "pack/state.h"

namespace corvind::play {

namespace fs = std::filesystem;

namespace {

// Follows links, as the decision table means it: a link to a missing file is
// no file at all. Any failure of the query counts as absent.
bool present(const fs::path& target) {
  std::error_code ec;
  return fs::exists(target, ec);
}

// Removes the entry at `target` itself: a link goes, never what it points to,
// and a folder in a file's place is not emptied (its removal fails).
Status remove_entry(const fs::path& target, std::string_view label) {
  std::error_code ec;
  fs::remove(target, ec);
  if (ec) return fail(format("{}: {}", label, ec.message()));
  return {};
}

bool enabled(const pack::Entry& entry, const Choices& choices) {
  if (!entry.optional) return true;
  const auto choice = choices.find(entry.path);
  return choice == choices.end() ? entry.optional->default_ : choice->second;
}

net::DownloadJob download_of(const pack::Entry& entry, fs::path target) {
  net::DownloadJob job;
  job.url = entry.url;
  job.path = std::move(target);
  // Names are matched exactly: "SHA256" is no known format and goes unchecked.
  static const std::pair<std::string_view, net::HashKind> kinds[] = {
      {"sha1", net::HashKind::Sha1},
      {"sha256", net::HashKind::Sha256},
      {"sha512", net::HashKind::Sha512},
  };
  for (const auto& [name, kind] : kinds) {
    if (entry.hash_format != name) continue;
    job.hash_kind = kind;
    job.hash = entry.hash;
  }
  return job;
}

std::map<std::string, std::string> recorded_files(const fs::path& state_file) {
  const auto bytes = read_file(state_file);
  if (!bytes) return {};
  auto state = pack::read_pack_state(*bytes);
  if (!state) return {};
  return std::move(state->installed);
}

Status sync_attempt(const pack::ResolvedPack& pack, const Choices& choices,
                    const fs::path& game_dir, const fs::path& state_file, const StatusFn& status) {
  const std::map<std::string, std::string> installed = recorded_files(state_file);
  std::map<std::string, std::string> wanted;
  std::vector<net::DownloadJob> downloads;

  // A pack may name one path twice (a mod listed from two sources, each with a
  // digest of its own). The last entry counts, as in `wanted`; a file recorded
  // under the hash of any of them is up to date, so that the file is neither
  // deleted nor fetched again at every run.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const pack::Entry*>> named;
  for (const pack::Entry& entry : pack.entries) {
    if (!enabled(entry, choices)) continue;
    auto& same_path = named[entry.path];
    if (same_path.empty()) order.push_back(entry.path);
    same_path.push_back(&entry);
  }

  for (const std::string& path : order) {
    const std::vector<const pack::Entry*>& same_path = named[path];
    const pack::Entry& entry = *same_path.back();
    // Resolution refused every path that would leave the game folder.
    const fs::path target = game_dir / path;
    wanted.insert_or_assign(path, entry.hash);
    if (present(target)) {
      const auto recorded = installed.find(path);
      const bool unchanged =
          recorded != installed.end() &&
          std::any_of(same_path.begin(), same_path.end(),
                      [&](const pack::Entry* e) { return e->hash == recorded->second; });
      if (unchanged || entry.preserve) continue;
      if (Status removed = remove_entry(target, path); !removed) return removed;
    }
    downloads.push_back(download_of(entry, target));
  }

  for (const auto& [path, hash] : installed) {
    if (wanted.contains(path)) continue;
    const bool preserved =
        std::any_of(pack.entries.begin(), pack.entries.end(),
                    [&](const pack::Entry& e) { return e.preserve && e.path == path; });
    if (preserved) continue;
    // An old file may have been written by anything: a path out of the game
    // folder is never followed.
    if (!pack::check_entry_path(path)) continue;
    const fs::path target = game_dir / path;
    if (!present(target)) continue;
    if (Status removed = remove_entry(target, path); !removed) return removed;
  }

  if (Status fetched = net::download_all(std::move(downloads), mods_progress(status)); !fetched)
    return fetched;

  pack::State state;
  state.metas = pack.metas;
  state.installed = std::move(wanted);
  // Flushed before the rename: a lost state file costs a full re-download.
  return write_atomic(state_file, pack::pack_state_to_json(state), {.durable = true});
}

}  // namespace

net::ProgressFn mods_progress(const StatusFn& status) {
  return [status](std::uint64_t done, std::uint64_t total) {
    status(format("Actualizando mods ({}/{})", done, total),
           static_cast<float>(done) / static_cast<float>(total));
  };
}

Status sync_mods(const pack::ResolvedPack& pack, const Choices& choices, const fs::path& game_dir,
                 const fs::path& state_file, const StatusFn& status, bool autoplay,
                 const SleepFn& sleep) {
  const int attempts = autoplay ? kAutoplayAttempts : 1;
  for (int attempt = 1;; ++attempt) {
    Status outcome = sync_attempt(pack, choices, game_dir, state_file, status);
    if (outcome || attempt >= attempts) return outcome;
    status("Esperando a que se cierre el juego...", 0.0f);
    if (sleep)
      sleep(kAttemptWait);
    else
      std::this_thread::sleep_for(kAttemptWait);
  }
}

}  // namespace corvind::play
