/*
 * Tests the pack state's JSON reader and writer against literal texts. mod_entry supplies a full
 * Entry with a non-ASCII description. The writer tests compare exact bytes, the round-trip test
 * checks that reading the written text gives back an equal State, and the rejection test runs both
 * readers over malformed files, then over one valid counterpart.
 */
#include "pack/state.h"

#include <gtest/gtest.h>

namespace corvind::pack {
namespace {

// Fields follow Entry's declaration: path, url, hash_format, hash, preserve, optional; the
// accented description shows UTF-8 is written without escapes.
Entry mod_entry() {
  return Entry{"mods/sodium.jar",
               "https://cdn.example/sodium.jar",
               "sha512",
               "AbC",
               false,
               Optional{"Sodium", "Rápido", true}};
}

TEST(PackState, WritesTheCompactByteExactForm) {
  State s;
  // Only one metas member, because an unordered map's iteration order would make a longer expected
  // text unstable.
  s.metas["mods/sodium.pw.toml"] = {"11", mod_entry()};
  // Inserted out of order; the expected text lists them by byte, so "Config" (capital C, 0x43)
  // comes before "config" (0x63) and "mods" (0x6d).
  s.installed = {{"mods/zeta.jar", "z"}, {"Config/a.txt", "A"}, {"config/b.txt", "b"}};
  EXPECT_EQ(
      pack_state_to_json(s),
      R"({"metas":{"mods/sodium.pw.toml":["11",{"path":"mods/sodium.jar",)"
      R"("url":"https://cdn.example/sodium.jar","hash_format":"sha512","hash":"AbC",)"
      R"("preserve":false,"optional":{"name":"Sodium","description":"Rápido","default":true}}]},)"
      R"("installed":{"Config/a.txt":"A","config/b.txt":"b","mods/zeta.jar":"z"}})");

  State server_side;
  // A member without an entry writes null as its second element.
  server_side.metas["mods/server.pw.toml"] = {"22", std::nullopt};
  EXPECT_EQ(pack_state_to_json(server_side),
            R"({"metas":{"mods/server.pw.toml":["22",null]},"installed":{}})");
  // An empty State still writes both keys, each with an empty object.
  EXPECT_EQ(pack_state_to_json(State{}), R"({"metas":{},"installed":{}})");
}

TEST(PackState, EscapesOnlyWhatJsonRequires) {
  State s;
  // Tab, quote, backslash, 0x01 and 0x1f must be escaped; '/', 'é' and 0x7f pass through as bytes,
  // since JSON escapes only U+0000 to U+001F.
  s.installed["a\tb\"c\\d/é\x01\x1f\x7f"] = "\n\r\b\f";
  EXPECT_EQ(
      pack_state_to_json(s),
      "{\"metas\":{},\"installed\":{\"a\\tb\\\"c\\\\d/é\\u0001\\u001f\x7f\":\"\\n\\r\\b\\f\"}}");
}

TEST(PackState, ReadsWhatItWritesAndTheOtherAcceptedForms) {
  State s;
  s.metas["mods/sodium.pw.toml"] = {"11", mod_entry()};
  s.metas["mods/server.pw.toml"] = {"22", std::nullopt};
  s.metas["resourcepacks/ñ pack.pw.toml"] = {
      "33", Entry{"resourcepacks/ñ.zip", "u", "md5", "h", true, std::nullopt}};
  s.installed = {{"mods/sodium.jar", "AbC"}, {"options.txt", "x"}};
  // With three metas members the texts' order would vary, so the States are compared instead.
  EXPECT_EQ(pack_state_from_json(pack_state_to_json(s)), s);

  // Members in any order, unknown keys anywhere, a missing or null "optional",
  // array forms of every record, a repeated map key keeping the later value,
  // whitespace around the value.
  auto other = pack_state_from_json(
      " \r\n\t{\"installed\":{\"a\":\"1\",\"a\":\"2\"},\"extra\":[1,{}],\"metas\":{"
      "\"m1\":[\"h\",{\"hash\":\"x\",\"url\":\"u\",\"path\":\"p\",\"hash_format\":\"sha1\","
      "\"preserve\":true,\"more\":null}],"
      "\"m2\":[\"h\",[\"p2\",\"u\",\"sha1\",\"x\",false,[\"N\",\"D\",false]]],"
      "\"m3\":[\"old\",null],\"m3\":[\"new\",{\"path\":\"p3\",\"url\":\"u\",\"hash_format\":\"f\","
      "\"hash\":\"x\",\"preserve\":false,\"optional\":null,\"size\":1e999}]}}\n");
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(other->installed.at("a"), "2");
  EXPECT_EQ(other->metas.at("m1").second, (Entry{"p", "u", "sha1", "x", true, std::nullopt}));
  EXPECT_EQ(other->metas.at("m2").second->optional, (Optional{"N", "D", false}));
  EXPECT_EQ(other->metas.at("m3").first, "new");

  // The root itself may be an array [metas, installed]; {} and {"x":"y"} are the two maps.
  auto tuple = pack_state_from_json("[{},{\"x\":\"y\"}]");
  ASSERT_TRUE(tuple) << tuple.error();
  EXPECT_EQ(tuple->installed.at("x"), "y");
}

TEST(PackState, RejectsTheWholeFileForAnyFault) {
  const std::string entry =
      R"({"path":"p","url":"u","hash_format":"sha1","hash":"h","preserve":false})";
  // Each case must fail: empty or blank text, a missing or repeated top-level key, bytes after the
  // root, a byte-order mark, a number or null where a string belongs, tuples of the wrong length,
  // a missing or quoted preserve, an Optional without description, a lone surrogate, a 0xff byte,
  // and an unclosed object.
  const std::string cases[] = {
      "",
      " \n\t",
      R"({"metas":{}})",
      R"({"installed":{}})",
      R"({"metas":{},"installed":{},"metas":{}})",
      R"({"metas":{},"installed":{}}x)",
      std::string("{\"metas\":{},\"installed\":{}}\0x", 30),
      R"({"metas":{},"installed":{"a":1e999}})",
      R"({"metas":{},"installed":{}} {})",
      "\xEF\xBB\xBF{\"metas\":{},\"installed\":{}}",
      R"({"metas":{},"installed":{"a":1}})",
      R"({"metas":{},"installed":{"a":null}})",
      R"({"metas":[],"installed":{}})",
      R"({"metas":{"m":["h"]},"installed":{}})",
      R"({"metas":{"m":["h",null,null]},"installed":{}})",
      R"({"metas":{"m":[1,null]},"installed":{}})",
      R"({"metas":{"m":{"0":"h"}},"installed":{}})",
      R"({"metas":{"m":["h",{"path":"p","url":"u","hash_format":"sha1","hash":"h"}]},"installed":{}})",
      R"({"metas":{"m":["h",{"path":"p","url":"u","hash_format":"sha1","hash":"h","preserve":"false"}]},"installed":{}})",
      R"({"metas":{"m":["h",{"path":"p","path":"p","url":"u","hash_format":"sha1","hash":"h","preserve":false}]},"installed":{}})",
      R"({"metas":{"m":["h",["p","u","sha1","h",false]]},"installed":{}})",
      R"({"metas":{"m":["h",{"path":"p","url":"u","hash_format":"sha1","hash":"h","preserve":false,"optional":{"name":"n","default":true}}]},"installed":{}})",
      R"({"metas":{"m":["h",{"path":"p","url":"u","hash_format":"sha1","hash":"h","preserve":false,"optional":{"name":"n","description":"d","default":1}}]},"installed":{}})",
      R"({"metas":{"m":["h",{"path":"p","url":"u","hash_format":"sha1","hash":"h","preserve":false,"optional":false}]},"installed":{}})",
      R"({"metas":{},"installed":{"a":"\ud800"}})",
      "{\"metas\":{},\"installed\":{\"a\":\"\xff\"}}",
      R"([{},{},{}])",
      R"({"metas":{},"installed":{})",
      R"("state")",
  };
  // Both entry points are checked, so read_pack_state must also return nothing for each case.
  for (const auto& text : cases) {
    EXPECT_FALSE(pack_state_from_json(text)) << text;
    EXPECT_FALSE(read_pack_state(text)) << text;
  }
  // The valid counterpart of the cases above, so that they fail for their fault.
  EXPECT_TRUE(read_pack_state(R"({"metas":{"m":["h",)" + entry + R"(]},"installed":{}})"));
}

}  // namespace
}  // namespace corvind::pack
