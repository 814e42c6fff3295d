/*
 * Turns the Fabric profile and the vanilla version document into download jobs and class path
 * entries in one Batch: first the Fabric libraries, which also record the keys they replace, then
 * the vanilla libraries that the rules allow and Fabric does not replace, then the client jar.
 * Each destination passes through join_inside, and a refused path ends the step with its text
 * while the jobs are only queued.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "game/install.h"
#include "game/json_access.h"
#include "game/paths.h"
#include "game/rules.h"
#include "game/steps.h"

namespace corvind::game {

namespace {

// Every colon starts a new part, so "a::b" has an empty middle part; when no colon remains, substr
// takes the rest of the name.
std::vector<std::string> split_colons(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = name.find(':', start);
    parts.push_back(name.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// "group.id:artifact:version[:classifier]" ->
// "group/id/artifact/version/artifact-version[-classifier].jar"
Result<std::string> maven_path(const std::string& name) {
  const std::vector<std::string> parts = split_colons(name);
  // Fewer than three parts cannot name both artifact and version, as in
  // "net.fabricmc:intermediary".
  if (parts.size() < 3) return fail(format("Librería de Fabric no válida: {}", name));
  std::string group = parts[0];
  std::replace(group.begin(), group.end(), '.', '/');
  // For example, "net.fabricmc:fabric-loader:0.15.11" gives
  // "net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar".
  const std::string file = parts.size() >= 4 ? format("{}-{}-{}.jar", parts[1], parts[2], parts[3])
                                             : format("{}-{}.jar", parts[1], parts[2]);
  return format("{}/{}/{}/{}", group, parts[1], parts[2], file);
}

std::string without_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// The library's identity without its version: what Fabric and vanilla share.
std::string vanilla_key(const std::string& name) {
  const std::size_t first = name.find(':');
  if (first == std::string::npos) return name;
  // For example, "org.ow2.asm:asm:9.6" gives "org.ow2.asm:asm"; with only one colon the second
  // find gives npos and the whole name is kept.
  return name.substr(0, name.find(':', first + 1));
}

}  // namespace

Status add_fabric_libraries(const std::filesystem::path& install_root, const net::Json& profile,
                            const std::string& maven_root, PrecedenceKeys& keys, Batch& batch) {
  // A missing or non-array "libraries" adds nothing and succeeds.
  const net::Json& libraries = member(profile, "libraries");
  if (!libraries.is_array()) return {};
  for (const net::Json& library : libraries) {
    const std::string name = text_or(member(library, "name"), "");
    // The key is the name up to its last colon, so "net.fabricmc:fabric-loader:0.15.11" gives
    // "net.fabricmc:fabric-loader"; a name without a colon is kept whole, and the key is inserted
    // before the name is validated.
    keys.insert(name.substr(0, std::min(name.rfind(':'), name.size())));
    const auto relative = maven_path(name);
    if (!relative) return fail(relative.error());
    auto destination = join_inside(install_root / "libraries", *relative);
    if (!destination) return fail(destination.error());
    // The library's own "url" overrides maven_root as the base.
    const std::string base = without_trailing_slashes(text_or(member(library, "url"), maven_root));
    push_download(batch.jobs, format("{}/{}", base, *relative), *destination,
                  member(library, "sha1"), member(library, "size"));
    // The class path follows profile order, and the keys must be complete before
    // add_vanilla_libraries runs, or no vanilla library is skipped.
    batch.classpath.push_back(std::move(*destination));
  }
  return {};
}

Status add_vanilla_libraries(const std::filesystem::path& install_root, const net::Json& vanilla,
                             const PrecedenceKeys& keys, Batch& batch) {
  const net::Json& libraries = member(vanilla, "libraries");
  if (!libraries.is_array()) return {};
  for (const net::Json& library : libraries) {
    // Only object entries are checked against rules; any other entry has no artifact path and is
    // skipped below.
    if (library.is_object() && !rules_allow(member(library, "rules"))) continue;
    const std::string name = text_or(member(library, "name"), "");
    // A name with a classifier (natives) is never one that Fabric replaces.
    if (std::count(name.begin(), name.end(), ':') <= 2 && keys.contains(vanilla_key(name)))
      continue;
    const net::Json& artifact = member(member(library, "downloads"), "artifact");
    const net::Json& path = member(artifact, "path");
    // Entries without a string artifact path are skipped, not refused.
    if (!path.is_string()) continue;
    auto destination = join_inside(install_root / "libraries", path.get<std::string>());
    if (!destination) return fail(destination.error());
    // A missing url is passed on as empty text.
    push_download(batch.jobs, text_or(member(artifact, "url"), ""), *destination,
                  member(artifact, "sha1"), member(artifact, "size"));
    batch.classpath.push_back(std::move(*destination));
  }
  return {};
}

Status add_client_jar(const std::filesystem::path& install_root, const std::string& mc,
                      const net::Json& vanilla, Batch& batch) {
  // The jar lands at versions/<mc>/<mc>.jar; an mc holding ".." is refused here.
  auto destination = join_inside(install_root / "versions", format("{}/{}.jar", mc, mc));
  if (!destination) return fail(destination.error());
  const net::Json& client = member(member(vanilla, "downloads"), "client");
  push_download(batch.jobs, text_or(member(client, "url"), ""), *destination,
                member(client, "sha1"), member(client, "size"));
  batch.classpath.push_back(std::move(*destination));
  return {};
}

}  // namespace corvind::game
