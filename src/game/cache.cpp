/*
 * Reads and fills the JSON cache files. read_json_cache yields a document only when the file
 * reads, is valid UTF-8 and parses. Otherwise fetch_json_cached fetches the URL and writes the
 * compact form atomically before returning the document.
 */
#include "game/cache.h"

#include <optional>

#include "core/file_read.h"
#include "core/text.h"
#include "game/install.h"
#include "net/atomic_file.h"

namespace corvind::game {

std::optional<net::Json> read_json_cache(const std::filesystem::path& cache) {
  const auto bytes = read_file(cache);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  auto parsed = net::parse_json(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

Result<net::Json> fetch_json_cached(const std::string& url, const std::filesystem::path& cache) {
  if (auto cached = read_json_cache(cache)) return std::move(*cached);
  auto fetched = net::fetch_json(url);
  if (!fetched) return fetched;
  // If the write fails, the whole call fails and the fetched document is dropped.
  if (auto written = net::write_atomic(cache, net::compact_json(*fetched)); !written)
    return fail(written.error());
  return fetched;
}

}  // namespace corvind::game
