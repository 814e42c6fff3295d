// Content helpers of the world: generated bodies, folders served as static
// files, and the endpoints file written for CORVIND_ENDPOINTS.
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/file_read.h"
#include "core/text.h"
#include "world/world.h"

namespace corvind::world {

// Returns a shared string of `size` pseudo-random bytes that depends only on `size` and `seed`, so
// repeated calls give identical bytes. Each round makes one 64-bit value and copies up to 8 bytes
// of it. For size 13, the second round copies only 5 bytes (13 - 8), so writing stops at the
// buffer's end.
std::shared_ptr<const std::string> generated_bytes(std::size_t size, std::uint64_t seed) {
  auto out = std::make_shared<std::string>(size, '\0');
  // splitmix64: fast, and different seeds give unrelated streams.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  char* p = out->data();
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::memcpy(p + i, &z, std::min<std::size_t>(8, size - i));
  }
  return out;
}

// Reads every regular file under `folder`, recursively, into a map keyed by its path relative to
// `folder` with '/' separators, such as "a/b.txt". Directories and other non-regular entries are
// skipped. Any iteration or read error fails the whole call, naming the path.
Result<std::map<std::string, std::string>> read_folder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, ec), end;
  if (ec) return fail(format("{}: {}", path_text(folder), ec.message()));
  for (; it != end; it.increment(ec)) {
    if (ec) return fail(format("{}: {}", path_text(folder), ec.message()));
    if (!it->is_regular_file(ec)) continue;
    auto bytes = read_file(it->path());
    if (!bytes) return fail(format("{}: {}", path_text(it->path()), bytes.error()));
    files[std::filesystem::relative(it->path(), folder, ec).generic_string()] = std::move(*bytes);
  }
  return files;
}

// Serves each file of `folder` at `prefix` plus its relative path. A missing trailing slash is
// added, so "/static" and "/static/" both put "a/b.txt" at "/static/a/b.txt". Nothing is served if
// reading the folder fails.
Status World::serve_directory(const std::string& prefix, const std::filesystem::path& folder) {
  auto files = read_folder(folder);
  if (!files) return fail(files.error());
  std::string base = prefix;
  if (base.empty() || base.back() != '/') base += '/';
  for (auto& [rel, bytes] : *files) file(base + rel, std::move(bytes));
  return {};
}

// ordered_json keeps the keys in the order listed. The output is indented by two spaces and ends
// with a newline. Invalid UTF-8 in a value is replaced rather than making dump throw.
std::string endpoints_json(const Endpoints& e) {
  const nlohmann::ordered_json j = {
      {"version_manifest_host", e.version_manifest_host},
      {"asset_host", e.asset_host},
      {"runtime_list_host", e.runtime_list_host},
      {"fabric_meta", e.fabric_meta},
      {"fabric_maven", e.fabric_maven},
      {"curseforge_files", e.curseforge_files},
      {"identity_platform", e.identity_platform},
      {"application_id", e.application_id},
      {"xbox_user_auth", e.xbox_user_auth},
      {"site_name", e.site_name},
      {"xbox_relying_party", e.xbox_relying_party},
      {"xsts", e.xsts},
      {"minecraft_relying_party", e.minecraft_relying_party},
      {"minecraft_services", e.minecraft_services},
      {"game_website", e.game_website},
      {"profile_api", e.profile_api},
      {"session_service", e.session_service},
      {"default_skin", e.default_skin},
      {"asset_service", e.asset_service},
      {"events_service", e.events_service},
      {"social_x", e.social_x},
      {"social_github", e.social_github},
      {"social_discord", e.social_discord},
  };
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace corvind::world
