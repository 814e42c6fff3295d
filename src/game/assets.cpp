#include "core/text.h"
#include "game/install.h"
#include "game/json_access.h"
#include "game/paths.h"
#include "game/steps.h"

namespace corvind::game {

Status add_asset_objects(const std::filesystem::path& install_root, const net::Json& index,
                         const std::string& asset_host, Batch& batch) {
  const net::Json& objects = member(index, "objects");
  if (!objects.is_object()) return {};
  const std::filesystem::path folder = install_root / "assets" / "objects";
  // The JSON object keeps its members in byte order of their names already.
  for (const auto& [name, object] : objects.items()) {
    const net::Json& hash = member(object, "hash");
    // The hash names the file: anything but a SHA-1 could name another place.
    if (!hash.is_string() || !is_asset_hash(hash.get_ref<const std::string&>()))
      return fail(format("Hash de recurso no válido para {}: {}", name,
                         hash.is_string() ? hash.get<std::string>() : net::compact_json(hash)));
    const std::string& h = hash.get_ref<const std::string&>();
    const std::string prefix = h.substr(0, 2);
    push_download(batch.jobs, format("{}/{}/{}", asset_host, prefix, h), folder / prefix / h, hash,
                  member(object, "size"));
  }
  return {};
}

}  // namespace corvind::game
