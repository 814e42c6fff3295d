/*
 * Checks each step declared in steps.h on JSON built in memory or read from version fixtures,
 * asserting the jobs, class path, executables and precedence keys each step appends to a Batch.
 * Where the library steps run together, add_fabric_libraries runs first because the keys it fills
 * decide which vanilla entries are dropped, and add_client_jar runs last so its jar ends the class
 * path. Refusals are compared by their exact text or prefix, and several cases also check that no
 * job was pushed.
 */
#include "game/steps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/test_fixtures.h"

namespace corvind::game {
namespace {

using net::Json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

const fs::path kRoot = fs::path("/install") / "Corvind";
const std::string kMaven = "http://127.0.0.1:1/fabric-maven/";

// Job addresses in push order, so ElementsAre checks order as well as content.
std::vector<std::string> urls(const Batch& batch) {
  std::vector<std::string> out;
  for (const auto& job : batch.jobs) out.push_back(job.url);
  return out;
}

// Wraps a libraries array in a profile object and runs add_fabric_libraries with the default root.
// A refusal fails the test through EXPECT_TRUE, but the batch is still returned. The keys are
// copied out only when a pointer is given.
Batch fabric_batch(const char* libraries, PrecedenceKeys* keys_out = nullptr) {
  Batch batch;
  PrecedenceKeys keys;
  const auto done =
      add_fabric_libraries(kRoot, Json{{"libraries", Json::parse(libraries)}}, kMaven, keys, batch);
  EXPECT_TRUE(done) << done.error();
  if (keys_out) *keys_out = keys;
  return batch;
}

// A name group:artifact:version[:classifier] maps to the group with dots as slashes, then
// artifact, version and artifact-version[-classifier].jar. For "a.b:c:1:cls:extra" that gives
// a/b/c/1/c-1-cls.jar; the fifth part changes nothing in the path.
TEST(FabricLibraries, MavenCoordinatesToPathAndAddress) {
  PrecedenceKeys keys;
  const Batch batch = fabric_batch(R"([
      {"name": "net.fabricmc:fabric-loader:0.15.11", "sha1": "AB12", "size": 1234},
      {"name": "org.lwjgl:lwjgl:3.3.1:natives-windows", "url": "https://maven.example.net///"},
      {"name": "a.b:c:1:cls:extra", "size": -1},
      {"name": "x:y:2", "size": 1.5, "sha1": 7}
  ])",
                                   &keys);

  EXPECT_THAT(
      urls(batch),
      ElementsAre(kMaven.substr(0, kMaven.size() - 1) +
                      "/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar",
                  "https://maven.example.net/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar",
                  kMaven.substr(0, kMaven.size() - 1) + "/a/b/c/1/c-1-cls.jar",
                  kMaven.substr(0, kMaven.size() - 1) + "/x/y/2/y-2.jar"));
  // The class path holds the same files as the jobs, in the order of the profile's entries, under
  // install_root/libraries.
  const fs::path libs = kRoot / "libraries";
  EXPECT_THAT(
      batch.classpath,
      ElementsAre(
          libs / "net" / "fabricmc" / "fabric-loader" / "0.15.11" / "fabric-loader-0.15.11.jar",
          libs / "org" / "lwjgl" / "lwjgl" / "3.3.1" / "lwjgl-3.3.1-natives-windows.jar",
          libs / "a" / "b" / "c" / "1" / "c-1-cls.jar", libs / "x" / "y" / "2" / "y-2.jar"));
  ASSERT_EQ(batch.jobs.size(), 4u);
  EXPECT_EQ(batch.jobs[0].path, batch.classpath[0]);
  EXPECT_EQ(batch.jobs[0].hash, "AB12");  // unchanged: compared without regard to case later
  EXPECT_EQ(batch.jobs[0].size, 1234u);
  EXPECT_EQ(batch.jobs[0].hash_kind, net::HashKind::Sha1);
  EXPECT_EQ(batch.jobs[1].hash, std::nullopt);
  EXPECT_EQ(batch.jobs[2].size, std::nullopt);  // negative
  EXPECT_EQ(batch.jobs[3].size, std::nullopt);  // fractional
  EXPECT_EQ(batch.jobs[3].hash, std::nullopt);  // not a string
  // Each key is the name cut at its last colon. A three-part name keeps group:artifact, while a
  // name with a classifier keeps its version too; the set lists them in byte order.
  EXPECT_THAT(keys, ElementsAre("a.b:c:1:cls", "net.fabricmc:fabric-loader",
                                "org.lwjgl:lwjgl:3.3.1", "x:y"));
}

// Names with fewer than three parts, a missing or non-text name, and an entry that is no object
// are refused with the name, or nothing after the colon. Names whose parts make a ".." component
// are refused with the relative path they would build.
TEST(FabricLibraries, RefusesNamesThatNameNoFile) {
  struct Case {
    const char* library;
    const char* error;
  } cases[] = {
      {R"({"name": "net.fabricmc:intermediary"})",
       "Librería de Fabric no válida: net.fabricmc:intermediary"},
      {R"({"name": "loader"})", "Librería de Fabric no válida: loader"},
      {R"({"url": "https://maven.example.net/"})", "Librería de Fabric no válida: "},
      {R"({"name": 5})", "Librería de Fabric no válida: "},
      {R"("net.fabricmc:fabric-loader:0.15.11")", "Librería de Fabric no válida: "},
      {R"({"name": "a:..:1"})", "Ruta no válida: a/../1/..-1.jar"},
      {R"({"name": "a:b:..\\..\\..\\x"})", "Ruta no válida: a/b/..\\..\\..\\x/b-..\\..\\..\\x.jar"},
  };
  // Each case runs alone, as the only entry of a fresh profile with fresh keys.
  for (const auto& c : cases) {
    Batch batch;
    PrecedenceKeys keys;
    const auto done = add_fabric_libraries(
        kRoot, Json{{"libraries", Json::array({Json::parse(c.library)})}}, kMaven, keys, batch);
    ASSERT_FALSE(done) << c.library;
    EXPECT_EQ(done.error(), c.error);
    // The refused entry leaves no job behind.
    EXPECT_THAT(batch.jobs, IsEmpty());
  }
}

// The profile's asm 9.6 adds the key org.ow2.asm:asm, which drops vanilla asm 9.3. The natives
// entry's key would be org.ow2.asm:asm:9.3, and asm-tree is another artifact, so both of those
// stay.
TEST(VanillaLibraries, FabricReplacesSameGroupAndArtifactOnly) {
  PrecedenceKeys keys;
  Batch batch = fabric_batch(R"([{"name": "org.ow2.asm:asm:9.6"}])", &keys);
  const Json vanilla = Json::parse(R"({"libraries": [
      {"name": "org.ow2.asm:asm:9.3", "downloads": {"artifact": {"path": "org/ow2/asm/asm/9.3/asm-9.3.jar", "url": "u1"}}},
      {"name": "org.ow2.asm:asm:9.3:natives-windows", "downloads": {"artifact": {"path": "asm-natives.jar", "url": "u2"}}},
      {"name": "org.ow2.asm:asm-tree:9.3", "downloads": {"artifact": {"path": "asm-tree.jar", "url": "u3", "sha1": "s3", "size": 3}}},
      {"name": "osx:only:1", "rules": [{"action": "allow", "os": {"name": "osx"}}], "downloads": {"artifact": {"path": "osx.jar", "url": "u4"}}},
      {"name": "no:artifact:1", "downloads": {"classifiers": {"natives-windows": {"path": "n.jar"}}}},
      {"name": "path:not-text:1", "downloads": {"artifact": {"path": 5, "url": "u5"}}},
      "not an object",
      {"name": "no:url:1", "downloads": {"artifact": {"path": "no-url.jar"}}}
  ]})");
  // Besides the replaced entry, the macOS-only rule, the entry with only classifiers, the non-text
  // path and the non-object entry make nothing. The entry without a url is kept with an empty
  // address.
  ASSERT_TRUE(add_vanilla_libraries(kRoot, vanilla, keys, batch));
  ASSERT_TRUE(add_client_jar(kRoot, "1.20.1", vanilla, batch));

  // Vanilla entries are placed by their artifact's "path" under libraries, not by their name, so
  // "asm-natives.jar" sits directly in libraries.
  const fs::path libs = kRoot / "libraries";
  EXPECT_THAT(batch.classpath,
              ElementsAre(libs / "org" / "ow2" / "asm" / "asm" / "9.6" / "asm-9.6.jar",
                          libs / "asm-natives.jar", libs / "asm-tree.jar", libs / "no-url.jar",
                          kRoot / "versions" / "1.20.1" / "1.20.1.jar"));
  // The profile's job comes first because its step ran first. The last empty address is the client
  // jar, as this document has no downloads.client.
  EXPECT_THAT(urls(batch),
              ElementsAre(kMaven.substr(0, kMaven.size() - 1) + "/org/ow2/asm/asm/9.6/asm-9.6.jar",
                          "u2", "u3", "", ""));
  // Job 2 is asm-tree, the only entry here with a hash and size.
  EXPECT_EQ(batch.jobs[2].hash, "s3");
  EXPECT_EQ(batch.jobs[2].size, 3u);
}

// Parent steps, an absolute path, a drive path and backslash separators are each refused, with the
// path quoted as written.
TEST(VanillaLibraries, RefusesArtifactPathsThatClimbOut) {
  for (const char* path :
       {"../../../evil.jar", "/etc/evil.jar", "C:\\evil.jar", "a\\..\\..\\evil.jar"}) {
    const Json vanilla = {
        {"libraries", {{{"name", "a:b:1"}, {"downloads", {{"artifact", {{"path", path}}}}}}}}};
    Batch batch;
    // No precedence keys are given, so only the path can cause the refusal.
    const auto done = add_vanilla_libraries(kRoot, vanilla, {}, batch);
    ASSERT_FALSE(done) << path;
    EXPECT_EQ(done.error(), std::string("Ruta no válida: ") + path);
  }
}

// Runs the step on whole version documents with no profile keys. "kept" counts the entries kept
// for Windows; "on" and "off" name entries whose artifact must or must not reach the class path.
TEST(VanillaLibraries, RealDocumentsOnWindowsX64) {
  struct Case {
    const char* version;
    std::size_t kept;
    std::vector<const char*> on;   // names that stay on the class path
    std::vector<const char*> off;  // names that do not
  } cases[] = {
      {"1.8.9",
       31,
       {"org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209",
        "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209"},
       {"org.lwjgl.lwjgl:lwjgl:2.9.2-nightly-20140822", "tv.twitch:twitch-external-platform:4.5",
        "net.java.jinput:jinput-platform:2.0.5"}},
      {"1.12.2",
       33,
       {"com.mojang:text2speech:1.10.3", "org.lwjgl.lwjgl:lwjgl_util:2.9.4-nightly-20150209"},
       {"ca.weblite:java-objc-bridge:1.0.0", "org.lwjgl.lwjgl:lwjgl_util:2.9.2-nightly-20140822"}},
      {"1.20.1",
       64,
       {"org.lwjgl:lwjgl:3.3.1:natives-windows", "org.lwjgl:lwjgl:3.3.1:natives-windows-x86",
        "org.lwjgl:lwjgl:3.3.1:natives-windows-arm64", "org.lwjgl:lwjgl:3.3.1",
        "com.mojang:logging:1.1.1"},
       {"org.lwjgl:lwjgl:3.3.1:natives-linux", "org.lwjgl:lwjgl-glfw:3.3.1:natives-macos-arm64",
        "io.netty:netty-transport-native-epoll:4.1.82.Final:linux-x86_64",
        "ca.weblite:java-objc-bridge:1.1"}},
      {"1.21.1",
       70,
       {"org.lwjgl:lwjgl-freetype:3.3.3:natives-windows", "org.lwjgl:lwjgl-freetype:3.3.3"},
       {"org.lwjgl:lwjgl-freetype:3.3.3:natives-macos-patch",
        "org.lwjgl:lwjgl-tinyfd:3.3.3:natives-linux"}},
  };
  for (const auto& c : cases) {
    const Json doc = testing::version_fixture(c.version);
    Batch batch;
    ASSERT_TRUE(add_vanilla_libraries(kRoot, doc, {}, batch)) << c.version;
    EXPECT_EQ(batch.classpath.size(), c.kept) << c.version;
    // One job per kept entry: the class path and the job list grow together.
    EXPECT_EQ(batch.jobs.size(), c.kept) << c.version;

    // Every entry of the document with this name, by its artifact's place.
    const auto on_classpath = [&](const std::string& name) {
      // A name counts as on if any of its entries has an artifact whose path is on the class path;
      // entries without an artifact never count.
      for (const Json& library : doc["libraries"]) {
        if (library["name"] != name) continue;
        const Json* artifact =
            library["downloads"].contains("artifact") ? &library["downloads"]["artifact"] : nullptr;
        if (!artifact) continue;
        const fs::path place = kRoot / "libraries" / artifact->at("path").get<std::string>();
        if (std::find(batch.classpath.begin(), batch.classpath.end(), place) !=
            batch.classpath.end())
          return true;
      }
      return false;
    };
    for (const char* name : c.on) EXPECT_TRUE(on_classpath(name)) << c.version << " " << name;
    for (const char* name : c.off) EXPECT_FALSE(on_classpath(name)) << c.version << " " << name;
  }
}

// One call with a client entry and one on an empty document; both make versions/<mc>/<mc>.jar, and
// the second gets an empty address.
TEST(ClientJar, MadeEvenWithoutAClientEntry) {
  Batch batch;
  ASSERT_TRUE(add_client_jar(
      kRoot, "1.20.1",
      Json::parse(R"({"downloads": {"client": {"url": "c", "sha1": "cs", "size": 9}}})"), batch));
  ASSERT_TRUE(add_client_jar(kRoot, "1.20.1", Json::object(), batch));
  ASSERT_EQ(batch.jobs.size(), 2u);
  EXPECT_EQ(batch.jobs[0].url, "c");
  EXPECT_EQ(batch.jobs[0].hash, "cs");
  EXPECT_EQ(batch.jobs[0].size, 9u);
  EXPECT_EQ(batch.jobs[1].url, "");
  EXPECT_EQ(batch.jobs[1].path, kRoot / "versions" / "1.20.1" / "1.20.1.jar");
  // A version of ".." would place the jar outside versions, so it is refused.
  EXPECT_FALSE(add_client_jar(kRoot, "..", Json::object(), batch));
}

// Each object is fetched from asset_host/<first two hash characters>/<hash> and stored under
// assets/objects with the same two parts. The hash is kept as given, so an upper-case hash gives
// the prefix "FF".
TEST(AssetObjects, ByteOrderOfNamesAndOneJobPerMember) {
  const std::string h1(40, 'a'), h2 = "0c8375b5fa13127620776dbb498a4cbcc833f2f4", h3(40, 'F');
  const Json index = {{"objects",
                       {{"b/sound.ogg", {{"hash", h1}, {"size", 10}}},
                        {"B/upper.png", {{"hash", h2}, {"size", 20}}},
                        {"a/\xc3\xa9.json", {{"hash", h3}}},
                        {"a/shared.json", {{"hash", h1}, {"size", 10}}}}}};
  Batch batch;
  ASSERT_TRUE(add_asset_objects(kRoot, index, "http://h/assets", batch));
  // "B" < "a/shared" < "a/é" < "b" byte by byte; the shared hash gives two jobs for one file.
  EXPECT_THAT(urls(batch), ElementsAre("http://h/assets/0c/" + h2, "http://h/assets/aa/" + h1,
                                       "http://h/assets/FF/" + h3, "http://h/assets/aa/" + h1));
  const fs::path objects = kRoot / "assets" / "objects";
  EXPECT_EQ(batch.jobs[0].path, objects / "0c" / h2);
  EXPECT_EQ(batch.jobs[0].hash, h2);
  EXPECT_EQ(batch.jobs[0].size, 20u);
  EXPECT_EQ(batch.jobs[1].path, batch.jobs[3].path);
  // An object without a size gets none.
  EXPECT_EQ(batch.jobs[2].size, std::nullopt);
  // Asset objects add nothing to the class path.
  EXPECT_THAT(batch.classpath, IsEmpty());
}

// Hashes that are short, empty, not hexadecimal, not text, null, or a long climbing string are all
// refused, and the message names the object.
TEST(AssetObjects, RefusesHashesThatAreNoSha1) {
  for (const Json& hash :
       {Json("ab"), Json("../.."), Json(std::string(40, 'g')), Json("a"), Json(""), Json(5), Json(),
        Json(std::string("../../../../../../../../../../../../../x"))}) {
    Batch batch;
    const auto done = add_asset_objects(kRoot, {{"objects", {{"icons/x.png", {{"hash", hash}}}}}},
                                        "http://h", batch);
    ASSERT_FALSE(done) << hash.dump();
    EXPECT_THAT(done.error(), ::testing::StartsWith("Hash de recurso no válido para icons/x.png: "))
        << hash.dump();
  }
  Batch batch;
  // A member that is no object is refused too, while an index without "objects" adds nothing and
  // succeeds.
  EXPECT_FALSE(add_asset_objects(kRoot, {{"objects", {{"x", "not an object"}}}}, "h", batch));
  EXPECT_TRUE(add_asset_objects(kRoot, Json::object(), "h", batch));
}

// A component that is missing or not text falls back to "java-runtime-delta".
TEST(Runtime, ComponentAndManifestAddress) {
  EXPECT_EQ(
      runtime_component(Json::parse(R"({"javaVersion": {"component": "java-runtime-gamma"}})")),
      "java-runtime-gamma");
  EXPECT_EQ(runtime_component(Json::object()), "java-runtime-delta");
  EXPECT_EQ(runtime_component(Json::parse(R"({"javaVersion": {"component": 17}})")),
            "java-runtime-delta");

  // Only the windows-x64 table is read, and from a component's array only the first build, so
  // "second" is not returned.
  const Json list = Json::parse(R"({
    "windows-x64": {"java-runtime-gamma": [{"manifest": {"url": "http://m/gamma.json"}}, {"manifest": {"url": "second"}}],
                    "empty": [], "no-url": [{"manifest": {}}], "odd": {"manifest": {"url": "x"}}},
    "linux": {"jre-legacy": [{"manifest": {"url": "http://m/linux.json"}}]}
  })");
  EXPECT_EQ(runtime_manifest_url(list, "java-runtime-gamma"), "http://m/gamma.json");
  // A component found only under another platform, an empty array, a manifest without url, a
  // non-array value and an absent component all give the same message naming the component.
  for (const char* component : {"jre-legacy", "empty", "no-url", "odd", "java-runtime-delta"}) {
    const auto url = runtime_manifest_url(list, component);
    ASSERT_FALSE(url) << component;
    EXPECT_EQ(url.error(), std::string("No hay Java ") + component + " para windows-x64");
  }
  // A list that is no object at all also fails.
  EXPECT_FALSE(runtime_manifest_url(Json::array(), "java-runtime-gamma"));
}

// Members are walked in byte order of their names, so "bin/java.exe" ('.') precedes
// "bin/javaw.exe" ('w'). Directory, link and socket entries make nothing. A file with no raw
// download still gets a job with an empty address.
TEST(Runtime, PlainFilesOnlyInByteOrder) {
  const Json manifest = Json::parse(R"({"files": {
    "bin": {"type": "directory"},
    "bin/javaw.exe": {"type": "file", "executable": true,
                      "downloads": {"raw": {"url": "w", "sha1": "ws", "size": 5}, "lzma": {"url": "wl"}}},
    "bin/java.exe": {"type": "file", "executable": true, "downloads": {"raw": {"url": "j"}}},
    "legal/LICENSE": {"type": "link", "target": "../LICENSE"},
    "lib/modules": {"type": "file", "executable": false, "downloads": {"raw": {"url": "m"}}},
    "lib/no-raw": {"type": "file", "downloads": {}},
    "other": {"type": "socket", "downloads": {"raw": {"url": "o"}}}
  }})");
  const fs::path dir = kRoot / "runtime" / "java-runtime-gamma";
  Batch batch;
  ASSERT_TRUE(add_runtime_files(dir, manifest, batch));
  EXPECT_THAT(urls(batch), ElementsAre("j", "w", "m", ""));
  EXPECT_EQ(batch.jobs[1].path, dir / "bin" / "javaw.exe");
  // The raw download's address, hash and size are used; the lzma download is ignored.
  EXPECT_EQ(batch.jobs[1].hash, "ws");
  EXPECT_EQ(batch.jobs[1].size, 5u);
  // Only files whose executable is true are listed, in the same order as their jobs.
  EXPECT_THAT(batch.executables, ElementsAre(dir / "bin" / "java.exe", dir / "bin" / "javaw.exe"));
  EXPECT_THAT(batch.classpath, IsEmpty());
}

// Names that climb out, are absolute or use backslashes are refused with the name as written,
// before any job is pushed.
TEST(Runtime, RefusesMembersOutsideTheRuntime) {
  for (const char* name : {"../../x", "bin/../../../x", "/usr/bin/x", "..\\..\\x"}) {
    const Json manifest = {
        {"files", {{name, {{"type", "file"}, {"downloads", {{"raw", {{"url", "u"}}}}}}}}}};
    Batch batch;
    const auto done = add_runtime_files(kRoot / "runtime" / "c", manifest, batch);
    ASSERT_FALSE(done) << name;
    EXPECT_EQ(done.error(), std::string("Ruta no válida: ") + name);
    EXPECT_THAT(batch.jobs, IsEmpty());
  }
  // A link may point anywhere: nothing is made for it.
  Batch batch;
  // Links are skipped before their name is checked, so even a climbing link name passes.
  EXPECT_TRUE(add_runtime_files(kRoot, {{"files", {{"../../x", {{"type", "link"}}}}}}, batch));
}

}  // namespace
}  // namespace corvind::game
