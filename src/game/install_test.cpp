/*
 * Drives install_game end to end against a local world that serves every Mojang and Fabric
 * document, library, asset and Java runtime file, and records each request it gets. InstallTest
 * starts that world, hands its endpoints to the installer, and installs under a temporary
 * "Corvind" folder while StatusLog collects each (text, fraction) pair reported. The tests check
 * the class path order, which documents are fetched and cached, how a second run reuses the
 * caches, which error text ends each failing run, and that refused paths leave no file outside the
 * install folder.
 */
#include "game/install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/endpoints.h"
#include "core/testing/status_log.h"
#include "core/text.h"
#include "game/test_fixtures.h"
#include "world/game_world.h"

namespace corvind::game {
namespace {

using net::Json;
using ::testing::ElementsAre;
using ::testing::StartsWith;
namespace fs = std::filesystem;

using corvind::testing::StatusLog;

// Every file below `folder`, as paths relative to it.
std::vector<std::string> files_below(const fs::path& folder) {
  // Sorted so comparisons do not depend on directory iteration order; a missing folder gives an
  // empty list instead of reaching the iterator.
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) out.push_back(fs::relative(entry.path(), folder).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

// Each test gets its own world, temp folder and status log; SetUp serves the game and sets the
// world's endpoints before any test body calls install().
struct InstallTest : ::testing::Test {
  // start() may yield null, in which case SetUp's first assertion ends the test.
  std::unique_ptr<world::World> world = world::World::start();
  world::ServedGame game;
  testing::TempDir dir;
  // A plain member, so a test may reassign it before calling install(); runtime_bin() and every
  // expected path then follow the new folder.
  fs::path root = dir.path / "Corvind";
  StatusLog status;

  void SetUp() override {
    ASSERT_TRUE(world);
    auto served = world::serve_game(*world);
    ASSERT_TRUE(served) << served.error();
    game = std::move(*served);
    set_endpoints(world->endpoints());
  }

  // The Fabric loader is fixed at "0.15.11"; only the Minecraft version varies, defaulting to
  // "1.20.1", the version the world serves.
  Result<GameInstall> install(const std::string& mc = "1.20.1") {
    return install_game(root, mc, "0.15.11", status.fn());
  }

  // Paths of every request recorded since the world started or since the last clear_requests(), in
  // request order.
  std::vector<std::string> requested_paths() {
    std::vector<std::string> out;
    for (const auto& r : world->requests()) out.push_back(r.path);
    return out;
  }

  // game.component is the Java runtime component the served version asks for.
  fs::path runtime_bin() { return root / "runtime" / game.component / "bin"; }
};

TEST_F(InstallTest, ColdInstallThenNothingButTheRuntimeDocuments) {
  const auto installed = install();
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(installed->java, runtime_bin() / "javaw.exe");
  EXPECT_EQ(installed->vanilla, game.version);
  EXPECT_EQ(installed->fabric, game.profile);

  // Class path: Fabric libraries in profile order, then the kept vanilla ones, then the jar.
  const auto& cp = installed->classpath;
  // 11 Fabric libraries, plus 64 vanilla ones kept after rules and Fabric replacement, plus the
  // client jar: 76 entries.
  ASSERT_EQ(cp.size(), 11u + 64u + 1u);
  EXPECT_EQ(cp.front(), root / "libraries" / "net" / "fabricmc" / "tiny-mappings-parser" /
                            "0.3.0+build.17" / "tiny-mappings-parser-0.3.0+build.17.jar");
  // Index 10 is the eleventh and last Fabric entry, so the loader closes the Fabric block.
  EXPECT_EQ(cp[10], root / "libraries" / "net" / "fabricmc" / "fabric-loader" / "0.15.11" /
                        "fabric-loader-0.15.11.jar");
  // The first kept vanilla library is entry 1 of the served version, so entry 0 is not on the
  // class path.
  EXPECT_EQ(cp[11],
            root / "libraries" /
                game.version["libraries"][1]["downloads"]["artifact"]["path"].get<std::string>());
  EXPECT_EQ(cp.back(), root / "versions" / "1.20.1" / "1.20.1.jar");
  for (const auto& entry : cp) EXPECT_TRUE(fs::is_regular_file(entry)) << entry;

  // The documents, in order; the version manifest only while the version has no cache.
  std::vector<std::string> documents;
  // find(...) == 0 keeps only paths that start with a metadata prefix, dropping library, asset and
  // runtime file downloads.
  for (const auto& path : requested_paths())
    if (path.find("/mojang-meta/") == 0 || path.find("/fabric-meta/") == 0)
      documents.push_back(path);
  EXPECT_THAT(documents, ElementsAre(game.manifest_path, game.version_path, game.profile_path,
                                     game.asset_index_path, game.runtime_list_path,
                                     game.runtime_manifest_path));
  // Each cache holds the compact serialization of the document served for it.
  EXPECT_EQ(testing::read_file(root / "versions" / "1.20.1" / "1.20.1.json"),
            net::compact_json(game.version));
  EXPECT_EQ(testing::read_file(root / "versions" / "fabric-1.20.1-0.15.11.json"),
            net::compact_json(game.profile));
  EXPECT_EQ(testing::read_file(root / "assets" / "indexes" / "5.json"),
            net::compact_json(game.asset_index));

  // Every asset object once, under its hash, shared hashes included.
  std::size_t names = 0;
  // Objects live under objects/<first two hash characters>/<hash>; a count of 1 per hash shows
  // that names sharing a hash are downloaded once.
  for (const auto& [name, object] : game.asset_index["objects"].items()) {
    const std::string hash = object["hash"];
    EXPECT_EQ(fs::file_size(root / "assets" / "objects" / hash.substr(0, 2) / hash),
              object["size"].get<std::uint64_t>());
    EXPECT_EQ(world->count("/mojang-assets/" + hash.substr(0, 2) + "/" + hash), 1u) << name;
    ++names;
  }
  // The served index has 40 names, so every one was checked.
  EXPECT_EQ(names, 40u);
  // Plain runtime files only; the launchers can start here.
  EXPECT_TRUE(fs::is_regular_file(runtime_bin() / "java.exe"));
  EXPECT_FALSE(
      fs::exists(root / "runtime" / game.component / "legal" / "java.base" / "ASSEMBLY_EXCEPTION"));
  // The copied launcher records its arguments in java.exe.args, so this shows the Java check ran
  // java.exe with "-version" alone.
  EXPECT_EQ(testing::read_file(runtime_bin() / "java.exe.args"), "-version\n");

  const auto texts = status.texts();
  ASSERT_GE(texts.size(), 4u);
  // The first two entries carry fraction 0 and the last reports the Java check with fraction 1;
  // everything between them is a download progress line.
  EXPECT_EQ(status.entries.front(), std::make_pair(std::string("Buscando versión..."), 0.0f));
  EXPECT_EQ(status.entries[1], std::make_pair(std::string("Descargando Minecraft..."), 0.0f));
  EXPECT_EQ(status.entries.back(), std::make_pair(std::string("Verificando Java..."), 1.0f));
  // From index 2 up to the one before last: only the progress lines.
  for (std::size_t i = 2; i + 1 < texts.size(); ++i)
    EXPECT_THAT(texts[i], StartsWith("Descargando Minecraft ("));

  // Second run: the two runtime documents, no download, no progress.
  world->clear_requests();
  // Cleared together with the requests so the second run's log starts empty.
  status.entries.clear();
  const auto again = install();
  ASSERT_TRUE(again) << again.error();
  EXPECT_THAT(requested_paths(), ElementsAre(game.runtime_list_path, game.runtime_manifest_path));
  EXPECT_THAT(status.texts(), ElementsAre("Buscando versión...", "Descargando Minecraft...",
                                          "Verificando Java..."));
  // The class path built from the cached documents equals the cold run's, order included.
  EXPECT_EQ(again->classpath, installed->classpath);
}

// A Spanish player's install folder: every file lands under it and its Java
// starts from there.
TEST_F(InstallTest, InstallFolderWithLettersBeyondAscii) {
  // path_from_utf8 turns the UTF-8 literal into a path, so the folder name holds letters beyond
  // ASCII on every system.
  root = dir.path / path_from_utf8("Juegos/Montaña Ñandú");
  const auto installed = install();
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(installed->java, runtime_bin() / "javaw.exe");
  ASSERT_FALSE(installed->classpath.empty());
  for (const auto& entry : installed->classpath)
    EXPECT_TRUE(fs::is_regular_file(entry)) << path_text(entry);
  EXPECT_EQ(installed->classpath.back(), root / "versions" / "1.20.1" / "1.20.1.jar");
  // path_text gives the path back as UTF-8, so this checks that the folder name survives the round
  // trip unchanged.
  EXPECT_NE(path_text(installed->classpath.back()).find("Montaña Ñandú"), std::string::npos)
      << path_text(installed->classpath.back());
  EXPECT_EQ(testing::read_file(runtime_bin() / "java.exe.args"), "-version\n");
}

TEST(MinecraftProgress, ReportsCountAndFraction) {
  StatusLog status;
  // Each (done, total) call becomes "Descargando Minecraft (done/total)" with fraction done/total;
  // for example, 1 of 4 gives 0.25.
  const net::ProgressFn progress = minecraft_progress(status.fn());
  progress(1, 4);
  progress(3, 3);
  EXPECT_THAT(status.entries,
              ElementsAre(std::make_pair(std::string("Descargando Minecraft (1/4)"), 0.25f),
                          std::make_pair(std::string("Descargando Minecraft (3/3)"), 1.0f)));
}

TEST_F(InstallTest, UnknownVersionWritesNothing) {
  // The manifest lists no "9.99.9", so the run stops after fetching it once.
  const auto installed = install("9.99.9");
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "Minecraft 9.99.9 no existe");
  EXPECT_EQ(world->count(game.manifest_path), 1u);
  // Not even the install folder is created when the version is unknown.
  EXPECT_TRUE(files_below(dir.path).empty());

  // Listed, but without an address.
  world->script(
      game.manifest_path,
      {world::json_reply(
          200, R"({"versions": [{"id": "1.20.1", "url": 5}, {"id": "1.20.1", "url": "x"}]})")});
  // The first 1.20.1 entry has a number for its url; even with a later 1.20.1 entry carrying a
  // string url, the run reports the version as missing and writes nothing.
  EXPECT_EQ(install().error(), "Minecraft 1.20.1 no existe");
  EXPECT_TRUE(files_below(dir.path).empty());
}

TEST_F(InstallTest, NoRuntimeForTheComponent) {
  // Three runtime lists without a usable entry: no component under windows-x64, an empty array for
  // it, and the component only under another platform; each gives the same error.
  for (const char* list :
       {R"({"windows-x64": {}})", R"({"windows-x64": {"java-runtime-gamma": []}})",
        R"({"linux": {"java-runtime-gamma": [{"manifest": {"url": "x"}}]}})"}) {
    world->script(game.runtime_list_path, {world::json_reply(200, list)});
    const auto installed = install();
    ASSERT_FALSE(installed) << list;
    EXPECT_EQ(installed.error(), "No hay Java java-runtime-gamma para windows-x64");
  }
  // A version document without "javaVersion" asks for the default component.
  Json version = game.version;
  // Written as the version cache before any install, so the run reads this edited document instead
  // of fetching the served one.
  version.erase("javaVersion");
  testing::write_file(root / "versions" / "1.20.1" / "1.20.1.json", version.dump());
  world->script(game.runtime_list_path, {world::json_reply(200, R"({"windows-x64": {}})")});
  // Without "javaVersion" the component asked for is java-runtime-delta, and its absence is named
  // in the error.
  EXPECT_EQ(install().error(), "No hay Java java-runtime-delta para windows-x64");
}

TEST_F(InstallTest, BrokenCachesAreFetchedAgain) {
  // A full install first, so every cache exists and holds the served bytes.
  ASSERT_TRUE(install());
  const fs::path caches[] = {root / "versions" / "1.20.1" / "1.20.1.json",
                             root / "versions" / "fabric-1.20.1-0.15.11.json",
                             root / "assets" / "indexes" / "5.json"};
  const std::string sources[] = {game.version_path, game.profile_path, game.asset_index_path};
  for (std::size_t i = 0; i < std::size(caches); ++i) {
    // Two broken contents per cache: an unterminated JSON array and a second malformed document.
    for (const std::string& bad :
         {std::string("{\"libraries\": ["), std::string("{\"id\": \"\xc0\xaf\"}")}) {
      // Reread each round; it must still equal the served bytes that the previous round restored.
      const std::string good = testing::read_file(caches[i]);
      testing::write_file(caches[i], bad);
      world->clear_requests();
      const auto installed = install();
      ASSERT_TRUE(installed) << caches[i] << ": " << installed.error();
      // Exactly one fetch of that cache's source shows the broken file was replaced from the
      // network instead of ending the run.
      EXPECT_EQ(world->count(sources[i]), 1u) << caches[i];
      EXPECT_EQ(testing::read_file(caches[i]), good) << caches[i];
    }
  }
}

TEST_F(InstallTest, FailuresEndTheRunWithTheirTexts) {
  // A document that cannot be fetched: the client's text.
  world->script(game.profile_path,
                {world::text_reply(404, "no loader"), world::text_reply(404, "no loader")});
  // Asking the client directly for the same path gives the text that the install must pass through
  // unchanged.
  const auto expected = net::fetch_json(world->url(game.profile_path));
  EXPECT_EQ(install().error(), expected.error());

  // A file of the batch that is missing: the batch's text, and no Java check.
  status.entries.clear();
  const std::string jar = game.version["downloads"]["client"]["url"];
  // The scripted path is the jar's url with the world's base url cut off the front.
  const std::string jar_path = jar.substr(world->url().size());
  world->script(jar_path, {world::text_reply(404, "gone"), world::text_reply(404, "gone"),
                           world::text_reply(404, "gone")});
  const auto batch = install();
  ASSERT_FALSE(batch);
  // The batch error begins with the failing url and its status, and the run stops before the Java
  // check is reported.
  EXPECT_THAT(batch.error(), StartsWith(jar + ": HTTP 404"));
  EXPECT_THAT(status.texts(), ::testing::Not(::testing::Contains("Verificando Java...")));

  // Java that does not start.
  testing::write_file(runtime_bin() / "java-stub.fail",
                      "1\nError: Could not create the Java Virtual Machine.\r\nmore\n");
  // The control file's first line is the exit code and the rest goes to standard error; only the
  // first error line, without its "\r", reaches the text.
  EXPECT_EQ(install().error(),
            "Java no arranca: Error: Could not create the Java Virtual Machine.");
}

TEST_F(InstallTest, DocumentsCannotPlaceFilesOutsideTheirFolders) {
  // Each case replaces one served document with a variant whose data would name a file outside its
  // folder.
  struct Case {
    const char* what;
    std::string path;  // the document answered in its place
    Json document;
    std::string error;
  };
  std::vector<Case> cases;
  {
    Json profile = game.profile;
    // Only two name parts, while maven_path needs at least group, artifact and version.
    profile["libraries"].push_back({{"name", "net.fabricmc:intermediary"}});
    cases.push_back({"short Fabric name", game.profile_path, profile,
                     "Librería de Fabric no válida: net.fabricmc:intermediary"});
    profile = game.profile;
    // The parts a, .., .. and ..\..\..\x build "a/../../..-..-..\..\..\x.jar", which join_inside
    // refuses for its ".." components.
    profile["libraries"].push_back({{"name", "a:..:..:..\\..\\..\\x"}});
    cases.push_back({"Fabric name that climbs", game.profile_path, profile,
                     "Ruta no válida: a/../../..-..-..\\..\\..\\x.jar"});
  }
  // Too short, 40 characters but not hexadecimal, and a climbing path; each is refused with the
  // object's name and the hash.
  for (const char* hash : {"ab", "zz8375b5fa13127620776dbb498a4cbcc833f2f4", "../.."}) {
    Json index = game.asset_index;
    index["objects"]["icons/evil.png"] = {{"hash", hash}, {"size", 1}};
    cases.push_back({"asset hash", game.asset_index_path, index,
                     std::string("Hash de recurso no válido para icons/evil.png: ") + hash});
  }
  {
    Json manifest = game.runtime_manifest;
    // The entry copied from bin/java.exe keeps a valid description, so only its name causes the
    // refusal.
    manifest["files"]["../../x"] = manifest["files"]["bin/java.exe"];
    cases.push_back(
        {"runtime member", game.runtime_manifest_path, manifest, "Ruta no válida: ../../x"});
    Json version = game.version;
    // Null rules read as allowed, so entry 0 is kept and its path reaches join_inside.
    version["libraries"][0]["rules"] = nullptr;
    version["libraries"][0]["downloads"]["artifact"]["path"] = "../../../evil.jar";
    cases.push_back(
        {"library path", game.version_path, version, "Ruta no válida: ../../../evil.jar"});
  }

  for (const auto& c : cases) {
    // A fresh folder per case, so files left by one case cannot hide another case's.
    testing::TempDir fresh;
    world->script(c.path, {world::json_reply(200, c.document.dump())});
    const auto installed = install_game(fresh.path / "Corvind", "1.20.1", "0.15.11", status.fn());
    ASSERT_FALSE(installed) << c.what;
    EXPECT_EQ(installed.error(), c.error) << c.what;
    // Whatever was written stays under Corvind/, and the absence of a libraries folder shows each
    // refusal comes before any download.
    for (const auto& file : files_below(fresh.path))
      EXPECT_THAT(file, StartsWith("Corvind/")) << c.what;
    EXPECT_FALSE(fs::exists(fresh.path / "Corvind" / "libraries"))
        << c.what << ": nothing is downloaded";
  }
}

}  // namespace
}  // namespace corvind::game
