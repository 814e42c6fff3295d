/*
 * Tests placeholder filling and argument expansion against a Sample whose members are the locals a
 * LaunchVars refers to. vars() builds the record from the current members, so a test can change a
 * member and then expand again. The cases cover every known placeholder, repeated and unknown
 * placeholders, the step order, the shapes an asset index id can take, how entries are filtered,
 * and a real version document fixture.
 */
#include "game/arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/text.h"
#include "game/test_fixtures.h"

namespace corvind::game {
namespace {

using net::Json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A sample record and the locals it refers to.
struct Sample {
  // Paths are built with / and compared through path_text, so the expected texts use the
  // platform's own separator.
  std::filesystem::path root = std::filesystem::path("/data") / "Corvind";
  std::filesystem::path natives = root / "natives";
  std::filesystem::path game = root / "game";
  std::string separator = ";";
  std::string classpath = "a.jar;b.jar";
  std::string version_name = "1.20.1";
  std::string player = "Vandrelle";
  Json doc = Json::parse(R"({"assetIndex":{"id":"5"}})");
  std::string uuid = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
  std::string token = "0";
  std::string user_type = "legacy";

  // The returned record refers to this Sample's members, so the Sample must outlive every use of
  // it.
  LaunchVars vars() const {
    return LaunchVars{.natives_dir = natives,
                      .classpath_separator = separator,
                      .classpath = classpath,
                      .install_root = root,
                      .game_dir = game,
                      .version_name = version_name,
                      .player_name = player,
                      .version_doc = doc,
                      .uuid = uuid,
                      .access_token = token,
                      .user_type = user_type};
  }
};

TEST(SubstitutePlaceholders, FillsEveryKnownPlaceholder) {
  const Sample s;
  struct Case {
    std::string in, out;
  } cases[] = {
      {"${natives_directory}", path_text(s.natives)},
      {"${launcher_name}/${launcher_version}", "CorvindLauncher/0.0.4"},
      {"${classpath_separator}|${classpath}", ";|a.jar;b.jar"},
      {"${library_directory}", path_text(s.root / "libraries")},
      {"${assets_root}", path_text(s.root / "assets")},
      {"${game_directory}", path_text(s.game)},
      {"${version_name} ${assets_index_name}", "1.20.1 5"},
      {"${auth_player_name}:${auth_uuid}:${auth_access_token}:${user_type}",
       "Vandrelle:0a1b2c3d4e5f60718293a4b5c6d7e8f9:0:legacy"},
      {"[${clientid}][${auth_xuid}]", "[][]"},
      {"${version_type}", "release"},
      {"${auth_player_name}+${auth_player_name}", "Vandrelle+Vandrelle"},
      {"${resolution_width} ${user_properties} $natives_directory",
       "${resolution_width} ${user_properties} $natives_directory"},
  };
  // Each failure is labelled with its input text.
  for (const auto& c : cases) EXPECT_EQ(substitute_placeholders(s.vars(), c.in), c.out) << c.in;
}

// Both halves depend on the table order: classpath is step 5 and auth_player_name is step 8.
TEST(SubstitutePlaceholders, LaterStepsSearchEarlierInsertionsOnly) {
  Sample s;
  // Trace: step 5 turns "${classpath}" into "${auth_player_name}.jar". Step 8 then replaces the
  // name with "${classpath}", giving "${classpath}.jar". Step 5 has already run, so the newly
  // inserted "${classpath}" stays.
  s.classpath = "${auth_player_name}.jar";  // inserted by step 5, replaced by step 8
  s.player = "${classpath}";                // inserted by step 8: step 5 is over
  EXPECT_EQ(substitute_placeholders(s.vars(), "${classpath}"), "${classpath}.jar");
  // replace_all resumes after its own insertion, so this is replaced once and the call ends
  // instead of looping.
  s.player = "${auth_player_name}";  // a step never searches its own insertion
  EXPECT_EQ(substitute_placeholders(s.vars(), "${auth_player_name}"), "${auth_player_name}");
}

TEST(SubstitutePlaceholders, AssetIndexNameNeedsAStringId) {
  Sample s;
  // None of these has a string "assetIndex"."id": the key is missing, the id is a number, a string
  // stands in place of the object, and the whole document is an array.
  for (const char* doc : {"{}", R"({"assetIndex":{"id":5}})", R"({"assetIndex":"5"})", "[]"}) {
    s.doc = Json::parse(doc);
    EXPECT_EQ(substitute_placeholders(s.vars(), "<${assets_index_name}>"), "<>") << doc;
  }
}

// Expected trace: both plain strings are kept. The entry needing a resolution feature is dropped,
// and so is the osx entry. The windows entry is kept. Only the string items of the array value are
// kept. The number value is ignored, the object with rules but no value adds nothing, and the
// top-level 3, true, null and nested array are skipped.
TEST(ExpandArguments, KeepsStringsAndAllowedValues) {
  const Sample s;
  const Json arguments = Json::parse(R"([
    "--username", "${auth_player_name}",
    {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
     "value": ["--width", "${resolution_width}"]},
    {"rules": [{"action": "allow", "os": {"name": "windows"}}], "value": "-Dwin=${launcher_name}"},
    {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": "-XstartOnFirstThread"},
    {"value": ["-Da", 7, "-Db", null]},
    {"value": 12},
    {"rules": [{"action": "allow"}]},
    3, true, null, ["-Dnested"],
    "--last"
  ])");
  EXPECT_THAT(
      expand_arguments(s.vars(), arguments),
      ElementsAre("--username", "Vandrelle", "-Dwin=CorvindLauncher", "-Da", "-Db", "--last"));
}

TEST(ExpandArguments, NotAnArrayGivesNothing) {
  const Sample s;
  // A bare string is not an array either, so "--demo" gives no arguments.
  for (const char* value : {"null", "{}", "\"--demo\"", "1"})
    EXPECT_THAT(expand_arguments(s.vars(), Json::parse(value)), IsEmpty()) << value;
}

// The expected lists are exact: any extra entry that the rules let through, or a change in order,
// makes this fail.
TEST(ExpandArguments, RealVersionDocumentForWindows) {
  Sample s;
  s.doc = testing::version_fixture("1.20.1");
  const LaunchVars vars = s.vars();
  const std::string natives = path_text(s.natives);

  // The natives folder fills four properties, and the classpath comes back as the sample's text
  // unchanged.
  EXPECT_THAT(expand_arguments(vars, s.doc["arguments"]["jvm"]),
              ElementsAreArray({
                  std::string("-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_"
                              "minecraft.exe.heapdump"),
                  "-Djava.library.path=" + natives,
                  "-Djna.tmpdir=" + natives,
                  "-Dorg.lwjgl.system.SharedLibraryExtractPath=" + natives,
                  "-Dio.netty.native.workdir=" + natives,
                  std::string("-Dminecraft.launcher.brand=CorvindLauncher"),
                  std::string("-Dminecraft.launcher.version=0.0.4"),
                  std::string("-cp"),
                  std::string("a.jar;b.jar"),
              }));

  // ${clientid} and ${auth_xuid} become empty strings but stay as their own arguments.
  EXPECT_THAT(expand_arguments(vars, s.doc["arguments"]["game"]),
              ElementsAreArray({
                  std::string("--username"),    std::string("Vandrelle"),
                  std::string("--version"),     std::string("1.20.1"),
                  std::string("--gameDir"),     path_text(s.game),
                  std::string("--assetsDir"),   path_text(s.root / "assets"),
                  std::string("--assetIndex"),  std::string("5"),
                  std::string("--uuid"),        std::string("0a1b2c3d4e5f60718293a4b5c6d7e8f9"),
                  std::string("--accessToken"), std::string("0"),
                  std::string("--clientId"),    std::string(""),
                  std::string("--xuid"),        std::string(""),
                  std::string("--userType"),    std::string("legacy"),
                  std::string("--versionType"), std::string("release"),
              }));
}

}  // namespace
}  // namespace corvind::game
