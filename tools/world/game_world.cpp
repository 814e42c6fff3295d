/*
 * Builds one installable game on a World and serves it. It loads the fixture version document,
 * version manifest and Java runtime list, points their addresses at the world, and swaps their
 * downloads for generated files whose SHA-1 and size are real. A single Generator carries the
 * world, the shape, a running seed counter and the ServedGame that collects each served file.
 * Every size draw and body advances that counter, so the call order fixes all generated bytes.
 * Inner documents must be served first, because each outer document embeds the digest and size of
 * the serialized inner one: the asset index and runtime manifest come before the version and
 * runtime list, and the version comes before the manifest.
 */
#include "world/game_world.h"

#include <map>
#include <memory>
#include <utility>

#include "core/file_read.h"
#include "core/text.h"
#include "net/digest.h"

namespace corvind::world {

namespace {

using net::Json;

// Fixed path for the runtime list; serve_game records it in ServedGame::runtime_list_path.
constexpr std::string_view kRuntimeListPath =
    "/mojang-meta/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

// Prefixes any read error with the path so the failure names the file.
Result<std::string> named_file_bytes(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return fail(format("{}: {}", path_text(path), bytes.error()));
  return bytes;
}

// Loads and parses a JSON file under CORVIND_FIXTURES/mojang. A parse error is reported with the
// relative name, for example "versions/1.20.1.json: ...".
Result<Json> read_fixture(const std::string& relative) {
  auto text = named_file_bytes(std::filesystem::path(CORVIND_FIXTURES) / "mojang" / relative);
  if (!text) return fail(text.error());
  auto parsed = net::parse_json(*text);
  if (!parsed) return fail(format("{}: {}", relative, parsed.error()));
  return parsed;
}

// Points every address of a fixture document at the world.
void rewrite_hosts(Json& value, const std::string& base) {
  static const std::pair<std::string_view, std::string_view> hosts[] = {
      {"https://piston-meta.mojang.com", "/mojang-meta"},
      {"https://launchermeta.mojang.com", "/mojang-meta"},
      {"https://piston-data.mojang.com", "/mojang-data"},
      {"https://launcher.mojang.com", "/mojang-data"},
      {"https://libraries.minecraft.net", "/mojang-libraries"},
      {"https://resources.download.minecraft.net", "/mojang-assets"},
  };
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    for (const auto& [from, to] : hosts)
      if (text.starts_with(from)) {
        text = base + std::string(to) + text.substr(from.size());
        return;
      }
  } else if (value.is_structured()) {
    // Arrays and objects are walked recursively, so addresses at any depth are rewritten. Numbers,
    // booleans and null are left alone.
    for (auto& item : value) rewrite_hosts(item, base);
  }
}

// The generated files of one game and where they are served.
struct Generator {
  // The world on which each generated body is served.
  World& world;
  const GameShape& shape;
  // A counter used by both draw and bytes. Each call advances it, so the order of calls decides
  // every generated size and byte. serve_game starts it at 1.
  std::uint64_t next_seed;
  // Receives a GameFile for each body served through serve.
  ServedGame& served;

  // Picks a size in [low, high], both ends included, from eight generated bytes read big-endian.
  // With low 16 and high 512, the result is 16 + r % 497. low must not exceed high.
  std::size_t draw(std::size_t low, std::size_t high) {
    const auto bytes = generated_bytes(8, next_seed++ ^ 0x5eed);
    std::uint64_t r = 0;
    for (unsigned char c : *bytes) r = r << 8 | c;
    return low + static_cast<std::size_t>(r % (high - low + 1));
  }

  std::shared_ptr<const std::string> bytes(std::size_t size) {
    // shape.seed is multiplied by an odd factor before the counter is added. Shapes that differ
    // only in seed therefore use different seeds for every body.
    return generated_bytes(size, shape.seed * 1'000'003 + next_seed++);
  }

  // Serves `body` at `path` and records its digest.
  GameFile serve(const std::string& path, std::shared_ptr<const std::string> body) {
    // The digest and size come from the served bytes themselves, so the recorded GameFile matches
    // what the world answers at `path`.
    GameFile file{path, net::hex_digest(net::HashKind::Sha1, *body), body->size()};
    world.file(path, std::move(body));
    served.files.push_back(file);
    return file;
  }

  // {"sha1", "size", "url"} of a generated file served at `path`.
  Json download(const std::string& path, std::shared_ptr<const std::string> body) {
    const GameFile file = serve(path, std::move(body));
    return {{"sha1", file.sha1}, {"size", file.size}, {"url", world.url(path)}};
  }

  // Uses two counter values: one to draw a size between min_size and max_size, one for the bytes.
  std::shared_ptr<const std::string> sized() { return bytes(draw(shape.min_size, shape.max_size)); }
};

std::string leaf(const std::string& path) {
  // "a/b/c.dll" gives "c.dll". A path without '/' is returned whole, because npos + 1 wraps to 0.
  return path.substr(path.rfind('/') + 1);
}

void serve_document(World& world, const std::string& path, const Json& doc) {
  // Serves the document compact, without indentation, as application/json.
  world.file(path, doc.dump(), "application/json");
}

// Libraries and the client jar of the version document become generated files.
void generate_version_files(Generator& gen, Json& version) {
  // Each library with a downloads.artifact entry gets a fresh generated jar under
  // /mojang-libraries/ at its fixture path. The artifact's sha1, size and url are replaced and the
  // path is kept. Libraries without an artifact are left unchanged.
  for (auto& library : version["libraries"]) {
    if (!library.contains("downloads") || !library["downloads"].contains("artifact")) continue;
    Json& artifact = library["downloads"]["artifact"];
    const std::string path = artifact.value("path", "");
    Json fresh = gen.download("/mojang-libraries/" + path, gen.sized());
    fresh["path"] = path;
    artifact = std::move(fresh);
  }
  for (std::size_t i = 0; i < gen.shape.extra_libraries; ++i) {
    // Extra libraries cycle through seven version texts. For example, i = 8 gives "1.1.0" and the
    // path com/example/generated/generated-8/1.1.0/generated-8-1.1.0.jar.
    const std::string version_text = format("1.{}.0", i % 7);
    const std::string artifact = format("generated-{}", i);
    const std::string path = format("com/example/generated/{}/{}/{}-{}.jar", artifact, version_text,
                                    artifact, version_text);
    Json download = gen.download("/mojang-libraries/" + path, gen.sized());
    download["path"] = path;
    version["libraries"].push_back(
        {{"name", format("com.example.generated:{}:{}", artifact, version_text)},
         {"downloads", {{"artifact", std::move(download)}}}});
  }
  // The client jar is served under its own SHA-1, so its bytes must exist before its path can be
  // formed.
  auto jar = gen.sized();
  const std::string sha1 = net::hex_digest(net::HashKind::Sha1, *jar);
  version["downloads"]["client"] =
      gen.download(format("/mojang-data/v1/objects/{}/client.jar", sha1), jar);
}

// Builds a Fabric loader profile whose eleven libraries are generated jars on the world's Fabric
// Maven. Each entry holds name, sha1 and size, and the bool decides whether it also holds the
// Maven url.
Json fabric_profile(Generator& gen) {
  const std::string& mc = gen.shape.mc;
  const std::string& loader = gen.shape.loader;
  const std::string maven = gen.world.url("/fabric-maven/");
  const std::pair<std::string, bool> names[] = {
      {"net.fabricmc:tiny-mappings-parser:0.3.0+build.17", true},
      {"net.fabricmc:sponge-mixin:0.13.3+mixin.0.8.5", true},
      {"net.fabricmc:tiny-remapper:0.10.1", true},
      {"net.fabricmc:access-widener:2.1.0", true},
      {"org.ow2.asm:asm:9.6", true},
      {"org.ow2.asm:asm-analysis:9.6", true},
      {"org.ow2.asm:asm-commons:9.6", true},
      {"org.ow2.asm:asm-tree:9.6", true},
      {"org.ow2.asm:asm-util:9.6", false},  // no "url": the Maven root serves it
      {"net.fabricmc:intermediary:" + mc, true},
      {"net.fabricmc:fabric-loader:" + loader, true},
  };
  Json libraries = Json::array();
  for (const auto& [name, with_url] : names) {
    // Splits the "group:artifact:version" coordinate and turns the group's dots into slashes.
    // "org.ow2.asm:asm:9.6" is thus served at /fabric-maven/org/ow2/asm/asm/9.6/asm-9.6.jar.
    const std::string group = name.substr(0, name.find(':'));
    const std::string rest = name.substr(group.size() + 1);
    const std::string artifact = rest.substr(0, rest.find(':'));
    const std::string version = rest.substr(artifact.size() + 1);
    std::string group_path = group;
    for (char& c : group_path)
      if (c == '.') c = '/';
    const std::string path = format("/fabric-maven/{}/{}/{}/{}-{}.jar", group_path, artifact,
                                    version, artifact, version);
    const Json download = gen.download(path, gen.sized());
    Json library = {{"name", name}, {"sha1", download["sha1"]}, {"size", download["size"]}};
    if (with_url) library["url"] = maven;
    libraries.push_back(std::move(library));
  }
  // The profile inherits from the vanilla version id; its dates, type and main class are fixed.
  return {{"id", format("fabric-loader-{}-{}", loader, mc)},
          {"inheritsFrom", mc},
          {"releaseTime", "2024-05-10T12:00:00+0000"},
          {"time", "2024-05-10T12:00:00+0000"},
          {"type", "release"},
          {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
          {"arguments",
           {{"game", Json::array()},
            {"jvm", Json::array({"-DFabricMcEmu= net.minecraft.client.main.Main "})}}},
          {"libraries", std::move(libraries)}};
}

// Builds an index of shape.assets names spread over the eight folders. Each distinct object is
// served at /mojang-assets/<first two hex digits>/<hash>. Odd indices end in .ogg, and indices
// divisible by 3 use "Item". For example, i = 3 gives "minecraft/textures/entity/Item-3.ogg".
Json asset_index(Generator& gen) {
  static const char* const folders[] = {"minecraft/sounds/ambient/cave",
                                        "minecraft/sounds/block/stone",
                                        "minecraft/lang",
                                        "minecraft/textures/entity",
                                        "realms/lang",
                                        "minecraft/sounds/music/game",
                                        "icons",
                                        "minecraft/Optifine"};
  Json objects = Json::object();
  std::vector<GameFile> made;
  for (std::size_t i = 0; i < gen.shape.assets; ++i) {
    const std::string name = format("{}/{}-{}.{}", folders[i % std::size(folders)],
                                    i % 3 ? "item" : "Item", i, i % 2 ? "ogg" : "json");
    // Every fortieth name (i = 39, 79, ...) reuses an earlier object's hash and size instead of
    // serving new bytes. For i = 39, with 39 objects made, it reuses made[0].
    if (i % 40 == 39 && !made.empty()) {  // the same bytes under another name
      const GameFile& same = made[i % made.size()];
      objects[name] = {{"hash", same.sha1}, {"size", same.size}};
      continue;
    }
    // Assets draw their size up to max_asset_size instead of max_size.
    auto body = gen.bytes(gen.draw(gen.shape.min_size, gen.shape.max_asset_size));
    const std::string hash = net::hex_digest(net::HashKind::Sha1, *body);
    made.push_back(
        gen.serve(format("/mojang-assets/{}/{}", hash.substr(0, 2), hash), std::move(body)));
    objects[name] = {{"hash", hash}, {"size", made.back().size}};
  }
  return {{"objects", std::move(objects)}};
}

// Lists the fixed directories and one link, then the files. Both launchers are executable and
// carry the stub's bytes. Each file is served under its SHA-1 and its leaf name.
Json runtime_manifest(Generator& gen, const std::string& stub) {
  Json files = Json::object();
  for (const char* folder : {"bin", "bin/server", "conf", "conf/security", "legal",
                             "legal/java.base", "lib", "lib/security"})
    files[folder] = {{"type", "directory"}};
  files["legal/java.base/ASSEMBLY_EXCEPTION"] = {{"type", "link"},
                                                 {"target", "../java.base/LICENSE"}};

  const auto add = [&](const std::string& name, std::shared_ptr<const std::string> body,
                       bool executable) {
    const std::string sha1 = net::hex_digest(net::HashKind::Sha1, *body);
    Json raw =
        gen.download(format("/mojang-data/v1/objects/{}/{}", sha1, leaf(name)), std::move(body));
    files[name] = {
        {"type", "file"}, {"executable", executable}, {"downloads", {{"raw", std::move(raw)}}}};
  };
  const auto launcher = std::make_shared<const std::string>(stub);
  // The two launchers share one body but get different paths, java.exe and javaw.exe, so two
  // GameFile entries carry the same digest.
  add("bin/java.exe", launcher, true);
  add("bin/javaw.exe", launcher, true);
  static const char* const folders[] = {"lib", "conf/security", "legal/java.base",
                                        "bin", "lib/security",  "bin/server"};
  // Starting at 2 counts the two launchers toward runtime_files, so the default of 12 adds 10
  // generated files. Folders cycle by index: i = 2 gives "legal/java.base/file2.dat" and i = 3
  // gives "bin/file3.dll".
  for (std::size_t i = 2; i < gen.shape.runtime_files; ++i) {
    const std::string folder = folders[i % std::size(folders)];
    const bool dll = folder.starts_with("bin");
    add(format("{}/file{}.{}", folder, i, dll ? "dll" : "dat"), gen.sized(), false);
  }
  return {{"files", std::move(files)}};
}

}  // namespace

GameShape realistic_game() {
  // mc, loader and seed keep the GameShape defaults.
  GameShape shape;
  shape.assets = 4000;
  shape.extra_libraries = 25;  // 64 for Windows in 1.20.1 + 11 from Fabric + 25 = 100
  shape.runtime_files = 300;
  shape.min_size = 4 * 1024;
  shape.max_size = 256 * 1024;
  shape.max_asset_size = 48 * 1024;
  return shape;
}

Result<ServedGame> serve_game(World& world, const GameShape& shape) {
  // Every file is read before anything is served, so a failed read leaves the world unchanged.
  auto stub = named_file_bytes(CORVIND_JAVA_STUB);
  if (!stub) return fail(stub.error());
  auto version = read_fixture(format("versions/{}.json", shape.mc));
  if (!version) return fail(version.error());
  auto manifest = read_fixture("version_manifest_v2.json");
  if (!manifest) return fail(manifest.error());
  auto runtime_list = read_fixture("java-runtime-all.json");
  if (!runtime_list) return fail(runtime_list.error());

  const std::string base = world.url();
  // Rewriting comes before generation. Fields the generator keeps still point at the world, and
  // the fields it replaces get world URLs anyway.
  rewrite_hosts(*version, base);
  rewrite_hosts(*manifest, base);
  rewrite_hosts(*runtime_list, base);

  ServedGame served;
  served.mc = shape.mc;
  served.loader = shape.loader;
  Generator gen{world, shape, 1, served};

  generate_version_files(gen, *version);

  // The asset index is served at a path built from its own SHA-1 and the version's assetIndex id.
  // The version's assetIndex entry then gets the sha1, size and url of exactly that text.
  served.asset_index = asset_index(gen);
  const std::string index_text = served.asset_index.dump();
  const std::string index_sha1 = net::hex_digest(net::HashKind::Sha1, index_text);
  const std::string index_id = (*version)["assetIndex"].value("id", "");
  served.asset_index_path = format("/mojang-meta/v1/packages/{}/{}.json", index_sha1, index_id);
  world.file(served.asset_index_path, index_text, "application/json");
  (*version)["assetIndex"]["sha1"] = index_sha1;
  (*version)["assetIndex"]["size"] = index_text.size();
  (*version)["assetIndex"]["url"] = world.url(served.asset_index_path);

  // Falls back to "java-runtime-delta" when the version names no component.
  served.component = (*version)["javaVersion"].value("component", "java-runtime-delta");
  served.runtime_manifest = runtime_manifest(gen, *stub);
  const std::string runtime_text = served.runtime_manifest.dump();
  const std::string runtime_sha1 = net::hex_digest(net::HashKind::Sha1, runtime_text);
  served.runtime_manifest_path = format("/mojang-meta/v1/packages/{}/manifest.json", runtime_sha1);
  world.file(served.runtime_manifest_path, runtime_text, "application/json");
  // Only the windows-x64 entry for the component receives the manifest. A missing or empty build
  // list becomes one empty build, so builds[0] exists.
  Json& builds = (*runtime_list)["windows-x64"][served.component];
  if (!builds.is_array() || builds.empty()) builds = Json::array({Json::object()});
  builds[0]["manifest"] = {{"sha1", runtime_sha1},
                           {"size", runtime_text.size()},
                           {"url", world.url(served.runtime_manifest_path)}};
  served.runtime_list_path = std::string(kRuntimeListPath);
  serve_document(world, served.runtime_list_path, *runtime_list);

  // The version is serialized only after its downloads and assetIndex are filled in, so its SHA-1
  // covers them. Every manifest entry whose id equals mc gets that url and sha1.
  const std::string version_text = version->dump();
  const std::string version_sha1 = net::hex_digest(net::HashKind::Sha1, version_text);
  served.version_path = format("/mojang-meta/v1/packages/{}/{}.json", version_sha1, shape.mc);
  world.file(served.version_path, version_text, "application/json");
  for (auto& entry : (*manifest)["versions"]) {
    if (entry.value("id", "") != shape.mc) continue;
    entry["url"] = world.url(served.version_path);
    entry["sha1"] = version_sha1;
  }
  served.manifest_path = "/mojang-meta/mc/game/version_manifest_v2.json";
  serve_document(world, served.manifest_path, *manifest);

  // The profile is generated last, so its jars take the latest counter values.
  served.profile = fabric_profile(gen);
  served.profile_path =
      format("/fabric-meta/v2/versions/loader/{}/{}/profile/json", shape.mc, shape.loader);
  serve_document(world, served.profile_path, served.profile);

  served.version = std::move(*version);
  return served;
}

}  // namespace corvind::world
