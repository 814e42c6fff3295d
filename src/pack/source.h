// Where a pack's files come from, and the digest check every fetched pack
// document passes. Stateless; a source is shared read-only by a resolution and
// its metafile workers.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace corvind::pack {

namespace source {
// An event's explicit list: pack-file name -> absolute URL, served as given.
struct Files {
  std::unordered_map<std::string, std::string> files;
  bool operator==(const Files&) const = default;
};
// A folder: a pack file's URL is join_url(base, name).
struct Base {
  std::string base;
  bool operator==(const Base&) const = default;
};
}  // namespace source

using PackSource = std::variant<source::Files, source::Base>;

// The maker's asset service followed by "/pack".
PackSource default_pack_source();
PackSource event_pack_source(const Event& event);

// "{} falta en el pack del evento" for a name an event's file map lacks.
Result<std::string> resolve_pack_file_url(const PackSource& source, std::string_view name);

// base + "/" + the "/"-separated pieces of `relative`, each percent-encoded.
std::string join_url(std::string_view base, std::string_view relative);
std::vector<std::string> encode_path_segments(std::string_view relative);

// "sha1", "sha256" and "sha512" (exactly) are checked, ignoring letter case of the
// expected digest; any other format name passes unchecked.
Status check_pack_hash(std::string_view hash_format, std::string_view expected,
                       std::string_view bytes);

}  // namespace corvind::pack
