/*
 * Installs a game version with a loader. install_game first gets the vanilla document, from its
 * cache or else through the manifest, then the loader profile. It adds the loader libraries, the
 * vanilla libraries and the client jar to one Batch, with the two library steps sharing one
 * PrecedenceKeys. Next it gets the asset index through a cached fetch and adds its objects. The
 * runtime manifest is fetched fresh on every call, and its files go into the same Batch. After one
 * download_all, the listed executables get execute bits and the Java check runs. Any failing step
 * returns its error at once.
 */
#include "game/install.h"

#include <system_error>

#include "core/endpoints.h"
#include "core/text.h"
#include "game/cache.h"
#include "game/java_check.h"
#include "game/json_access.h"
#include "game/paths.h"
#include "game/steps.h"

namespace corvind::game {

namespace {

constexpr std::string_view kManifestPath = "/mc/game/version_manifest_v2.json";
constexpr std::string_view kRuntimeListPath =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

// The version document from its cache, else through the version manifest. A
// cache that no longer reads or parses is treated as missing, so the run
// recovers instead of failing on an address it does not have.
Result<net::Json> vanilla_document(const std::filesystem::path& install_root,
                                   const std::string& mc) {
  // The version name is both folder and file name: "1.20.1" gives versions/1.20.1/1.20.1.json.
  auto cache = join_inside(install_root / "versions", format("{}/{}.json", mc, mc));
  if (!cache) return fail(cache.error());
  if (auto cached = read_json_cache(*cache)) return std::move(*cached);

  auto manifest = net::fetch_json(format("{}{}", endpoints().version_manifest_host, kManifestPath));
  if (!manifest) return fail(manifest.error());
  const net::Json& versions = member(*manifest, "versions");
  if (versions.is_array()) {
    for (const net::Json& version : versions) {
      const net::Json& id = member(version, "id");
      // Entries with a non-string id, or another version's id, are skipped; the first match is
      // used.
      if (!id.is_string() || id.get_ref<const std::string&>() != mc) continue;
      const net::Json& url = member(version, "url");
      // A matching entry without a string url ends the search, leading to the not-found failure
      // below.
      if (!url.is_string()) break;
      // The cache read above has already failed, so this goes on to fetch the document and write
      // the cache.
      return fetch_json_cached(url.get<std::string>(), *cache);
    }
  }
  // Also reached when "versions" is missing or is not an array.
  return fail(format("Minecraft {} no existe", mc));
}

Result<net::Json> fabric_profile(const std::filesystem::path& install_root, const std::string& mc,
                                 const std::string& loader) {
  auto cache = join_inside(install_root / "versions", format("fabric-{}-{}.json", mc, loader));
  if (!cache) return fail(cache.error());
  return fetch_json_cached(
      format("{}/v2/versions/loader/{}/{}/profile/json", endpoints().fabric_meta, mc, loader),
      *cache);
}

Result<net::Json> asset_index(const std::filesystem::path& install_root, const net::Json& vanilla) {
  const net::Json& index = member(vanilla, "assetIndex");
  // The index id names the cache file: id "5" gives assets/indexes/5.json.
  auto cache = join_inside(install_root / "assets" / "indexes",
                           format("{}.json", text_or(member(index, "id"), "")));
  if (!cache) return fail(cache.error());
  return fetch_json_cached(text_or(member(index, "url"), ""), *cache);
}

Result<net::Json> runtime_manifest(const std::string& component) {
  auto list = net::fetch_json(format("{}{}", endpoints().runtime_list_host, kRuntimeListPath));
  if (!list) return fail(list.error());
  // runtime_manifest_url picks this component's manifest address out of the runtime list.
  auto url = runtime_manifest_url(*list, component);
  if (!url) return fail(url.error());
  return net::fetch_json(*url);
}

// Downloads are written as plain files; the runtime's launchers need the
// execute bit where the system has one (Windows ignores it). A failure here
// shows up as the Java check's own text.
void mark_executable(const std::vector<std::filesystem::path>& files) {
  using std::filesystem::perms;
  // Each file is tried even when an earlier one failed; errors are kept in ec and then discarded.
  for (const auto& file : files) {
    std::error_code ec;
    std::filesystem::permissions(file, perms::owner_exec | perms::group_exec | perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
  }
}

}  // namespace

// The job always uses SHA-1. The hash is left empty when sha1 is not a string, and the size stays
// unset when neither integer branch matches.
void push_download(std::vector<net::DownloadJob>& jobs, std::string url,
                   std::filesystem::path destination, const net::Json& sha1,
                   const net::Json& size) {
  net::DownloadJob job;
  job.url = std::move(url);
  job.path = std::move(destination);
  job.hash_kind = net::HashKind::Sha1;
  if (sha1.is_string()) job.hash = sha1.get<std::string>();
  // Parsed documents hold non-negative integers as unsigned; built ones may not.
  if (size.is_number_unsigned())
    job.size = size.get<std::uint64_t>();
  else if (size.is_number_integer() && size.get<std::int64_t>() >= 0)
    job.size = static_cast<std::uint64_t>(size.get<std::int64_t>());
  jobs.push_back(std::move(job));
}

net::ProgressFn minecraft_progress(const StatusFn& status) {
  // status is copied into the lambda, so the callback stays valid after the caller's reference is
  // gone. Example: done 3, total 12 gives "(3/12)" and 0.25.
  return [status](std::uint64_t done, std::uint64_t total) {
    status(format("Descargando Minecraft ({}/{})", done, total),
           static_cast<float>(done) / static_cast<float>(total));
  };
}

Result<GameInstall> install_game(const std::filesystem::path& install_root, const std::string& mc,
                                 const std::string& loader, const StatusFn& status) {
  status("Buscando versión...", 0.0f);

  auto vanilla = vanilla_document(install_root, mc);
  if (!vanilla) return fail(vanilla.error());
  auto fabric = fabric_profile(install_root, mc, loader);
  if (!fabric) return fail(fabric.error());

  Batch batch;
  // Loader libraries are added before vanilla ones with the same keys, and the client jar comes
  // last, which sets the classpath order.
  PrecedenceKeys keys;
  if (auto s = add_fabric_libraries(install_root, *fabric, endpoints().fabric_maven, keys, batch);
      !s)
    return fail(s.error());
  if (auto s = add_vanilla_libraries(install_root, *vanilla, keys, batch); !s)
    return fail(s.error());
  if (auto s = add_client_jar(install_root, mc, *vanilla, batch); !s) return fail(s.error());

  auto index = asset_index(install_root, *vanilla);
  if (!index) return fail(index.error());
  if (auto s = add_asset_objects(install_root, *index, endpoints().asset_host, batch); !s)
    return fail(s.error());

  // The component names both the runtime folder and the entry picked from the runtime list.
  const std::string component = runtime_component(*vanilla);
  auto runtime_dir = join_inside(install_root / "runtime", component);
  if (!runtime_dir) return fail(runtime_dir.error());
  auto manifest = runtime_manifest(component);
  if (!manifest) return fail(manifest.error());
  if (auto s = add_runtime_files(*runtime_dir, *manifest, batch); !s) return fail(s.error());
  // check_java later runs on this fixed path under the runtime folder.
  const std::filesystem::path java = *runtime_dir / "bin" / "javaw.exe";

  status("Descargando Minecraft...", 0.0f);
  // Only the jobs are moved out; batch.executables and batch.classpath stay usable below.
  if (auto s = net::download_all(std::move(batch.jobs), minecraft_progress(status)); !s)
    return fail(s.error());
  // Runs after the downloads because the files must exist before their permissions can change.
  mark_executable(batch.executables);

  status("Verificando Java...", 1.0f);
  if (auto s = check_java(java); !s) return fail(s.error());

  return GameInstall{.java = java,
                     .classpath = std::move(batch.classpath),
                     .vanilla = std::move(*vanilla),
                     .fabric = std::move(*fabric)};
}

}  // namespace corvind::game
