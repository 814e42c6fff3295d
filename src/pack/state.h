// pack-state.json: what the launcher last put into a play folder's game folder
// (`installed`) and how the pack's metafiles resolved (`metas`, the cache of pack
// resolution). Read by resolution and the mod synchronisation; written only by
// the synchronisation, atomically, so readers see an old or a new file, whole.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/records.h"
#include "core/json_strict.h"
#include "core/result.h"

namespace corvind::pack {

// One resolved pack file.
struct Entry {
  std::string path;         // relative to the game folder, "/"-separated
  std::string url;          // used unchanged
  std::string hash_format;  // "sha1", "sha256", "sha512" are verified; others are not
  std::string hash;         // as the pack writes it; compared exactly
  bool preserve = false;    // once present, left untouched
  std::optional<Optional> optional;
  bool operator==(const Entry&) const = default;
};

// Metafile path -> (its index hash, the entry it resolved to or none when the
// metafile names a server-side file). Iteration order carries no meaning.
using Metas = std::unordered_map<std::string, std::pair<std::string, std::optional<Entry>>>;

struct State {
  Metas metas;
  std::map<std::string, std::string> installed;  // path -> hash, byte order of the path
  bool operator==(const State&) const = default;
};

// The strict reader: any fault rejects the whole file. The text is for logs and
// tests only; callers treat a rejected file as an empty state.
Result<State> pack_state_from_json(std::string_view bytes);
std::optional<State> read_pack_state(std::string_view bytes);

// Compact and byte-exact: "metas" first, "installed" in byte order, UTF-8 as it
// is, only '"', '\\' and control characters escaped.
std::string pack_state_to_json(const State& state);


}  // namespace corvind::pack
