/*
 * Tests the pack source functions on their own. It covers the default source built from the
 * configured asset service, event sources chosen by pack URL or file map, and exact-name lookup in
 * a file map. It also covers percent-encoding in join_url and which hash formats check_pack_hash
 * verifies.
 */
#include "pack/source.h"

#include <gtest/gtest.h>

#include "core/endpoints.h"

namespace corvind::pack {
namespace {

TEST(PackSource, DefaultSourceIsTheAssetServicePackFolder) {
  // The endpoints are restored right after the source is built, so later tests see the usual asset
  // service.
  const Endpoints saved = endpoints();
  Endpoints e = saved;
  e.asset_service = "https://assets.test";
  set_endpoints(e);
  const PackSource s = default_pack_source();
  set_endpoints(saved);
  EXPECT_EQ(s, PackSource(source::Base{"https://assets.test/pack"}));
  EXPECT_EQ(resolve_pack_file_url(s, "pack.toml"), "https://assets.test/pack/pack.toml");
}

TEST(PackSource, EventSourceUsesTheFolderOfItsPackUrl) {
  const struct {
    std::optional<std::string> url;
    std::string base;
  } cases[] = {
      {"https://e.test/summer/pack.toml", "https://e.test/summer"},
      {"https://e.test/summer/other-name.toml", "https://e.test/summer"},
      {"https://e.test/summer/", "https://e.test/summer"},
      {"no-slash", "no-slash"},
      {"/pack.toml", ""},
  };
  for (const auto& c : cases) {
    Event ev;
    ev.pack.url = c.url;
    // Every case also sets a file map, to show that a present URL wins over it.
    ev.pack.files = {{"pack.toml", "https://ignored.test/pack.toml"}};
    // Each case has a URL, so dereferencing c.url is fine here.
    EXPECT_EQ(event_pack_source(ev), PackSource(source::Base{c.base})) << *c.url;
  }
}

TEST(PackSource, EventFileMapServesOnlyItsExactNames) {
  Event ev;
  ev.pack.files = {{"pack.toml", "https://cdn.test/a b?x=1"},
                   {"mods/a.pw.toml", "https://cdn.test/m"}};
  const PackSource s = event_pack_source(ev);
  EXPECT_EQ(resolve_pack_file_url(s, "pack.toml"), "https://cdn.test/a b?x=1");
  EXPECT_EQ(resolve_pack_file_url(s, "mods/a.pw.toml"), "https://cdn.test/m");
  // Names are not normalised: a leading "./", a backslash, a different case or a leading space all
  // miss, and so does an empty name.
  for (const char* name : {"./pack.toml", "mods\\a.pw.toml", "Pack.toml", " pack.toml", ""})
    EXPECT_EQ(resolve_pack_file_url(s, name),
              Result<std::string>(fail(std::string(name) + " falta en el pack del evento")));

  const PackSource empty = event_pack_source(Event{});
  EXPECT_EQ(empty, PackSource(source::Files{}));
  EXPECT_EQ(resolve_pack_file_url(empty, "pack.toml"),
            Result<std::string>(fail("pack.toml falta en el pack del evento")));
}

TEST(PackSource, JoinUrlEncodesEachPieceAndKeepsTheSlashes) {
  const struct {
    const char* base;
    const char* relative;
    const char* url;
  } cases[] = {
      {"https://h/pack", "mods/sodium.pw.toml", "https://h/pack/mods/sodium.pw.toml"},
      {"https://h/pack", "", "https://h/pack/"},
      {"https://h/pack/", "a", "https://h/pack//a"},
      {"https://h/pack", "a//b/", "https://h/pack/a//b/"},
      {"https://h/pack", "../x/./y", "https://h/pack/../x/./y"},
      {"https://h/pack", "a b+c=(d)!'~-._", "https://h/pack/a%20b%2Bc%3D%28d%29%21%27~-._"},
      {"https://h/pack", "canción?#%", "https://h/pack/canci%C3%B3n%3F%23%25"},
      {"https://h/pack", "back\\slash:colon", "https://h/pack/back%5Cslash%3Acolon"},
      {"h t tp://not validated", "x", "h t tp://not validated/x"},
  };
  // The cases show that dots and "//" pass through unchanged, that each byte of "ó" is escaped,
  // and that the base is used unchecked.
  for (const auto& c : cases) EXPECT_EQ(join_url(c.base, c.relative), c.url) << c.relative;
  // A leading or trailing slash yields an empty piece at that end.
  EXPECT_EQ(encode_path_segments("/a b/"), (std::vector<std::string>{"", "a%20b", ""}));
}

TEST(PackSource, ChecksOnlyTheThreeExactHashFormats) {
  // These are the digests of "abc" in each format, which the loop below hashes.
  const std::string sha1_abc = "a9993e364706816aba3e25717850c26c9cd0d89d";
  const std::string sha256_abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string sha512_abc =
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
      "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
  std::string upper = sha1_abc;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string format;
    std::string expected;
    bool ok;
  } cases[] = {
      {"sha1", sha1_abc, true},
      {"sha1", upper, true},
      {"sha256", sha256_abc, true},
      {"sha512", sha512_abc, true},
      {"sha1", " " + sha1_abc, false},
      {"sha1", sha1_abc.substr(1), false},
      {"sha1", "", false},
      {"sha256", sha1_abc, false},
      {"SHA1", "nonsense", true},
      {"sha-256", "nonsense", true},
      {"md5", "nonsense", true},
      {"", "", true},
  };
  // Upper case passes. An added space, a missing digit, an empty digest or a digest of the wrong
  // algorithm fail. Unknown or upper-case format names pass whatever the digest.
  for (const auto& c : cases) {
    const Status r = check_pack_hash(c.format, c.expected, "abc");
    EXPECT_EQ(r.has_value(), c.ok) << c.format << " " << c.expected;
    // Only a failure carries an error, and its text is always the same.
    if (!r) {
      EXPECT_EQ(r.error(), "hash del pack no coincide");
    }
  }
}

}  // namespace
}  // namespace corvind::pack
