/*
 * Runs fetch_json_cached against a local test server that serves one document and counts requests,
 * with the cache kept under a temporary folder. It checks four things: one fetch writes the
 * compact, key-sorted form; later calls read only the file; unusable caches are fetched again and
 * rewritten; and fetch and write failures carry the same texts as the calls that caused them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/endpoints.h"
#include "game/install.h"
#include "game/test_fixtures.h"
#include "net/atomic_file.h"
#include "world/world.h"

namespace corvind::game {
namespace {

namespace fs = std::filesystem;

struct CacheTest : ::testing::Test {
  std::unique_ptr<world::World> world = world::World::start();
  testing::TempDir dir;
  fs::path cache = dir.path / "versions" / "fabric-1.20.1-0.15.11.json";
  std::string url = world->url("/doc.json");
  // Whitespace, unsorted keys and a repeated key, as a server may send them.
  std::string served =
      "{ \"b\": 1,\n  \"a\": {\"z\": true, \"y\": [1, 2]}, \"\xc3\xa9\": \"\xc3\xa9\", \"b\": 2 }";
  // Keys sorted by byte, whitespace gone, and the repeated "b" keeps its last value, 2. The
  // non-ASCII key sorts last because its lead byte is above ASCII.
  std::string compact = "{\"a\":{\"y\":[1,2],\"z\":true},\"b\":2,\"\xc3\xa9\":\"\xc3\xa9\"}";
  void SetUp() override { world->file("/doc.json", served, "application/json"); }
};

TEST_F(CacheTest, FetchesOnceAndWritesTheCompactSortedForm) {
  const auto first = fetch_json_cached(url, cache);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(testing::read_file(cache), compact);
  EXPECT_FALSE(fs::exists(cache.string() + ".part"));

  // The file alone decides: no request, whatever the address.
  const auto second = fetch_json_cached("", cache);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ((*second)["b"], 2);
  EXPECT_EQ(world->count("/doc.json"), 1u);
}

TEST_F(CacheTest, UnusableCacheIsFetchedAgainAndRewritten) {
  // The cache is cut short, holds invalid UTF-8, is empty, or holds two documents. Each case costs
  // one request, hence four.
  for (const std::string& bad : {std::string("{\"a\":"), std::string("{\"a\":\"\xff\"}"),
                                 std::string(""), std::string("{} {}")}) {
    testing::write_file(cache, bad);
    const auto doc = fetch_json_cached(url, cache);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(testing::read_file(cache), compact);
  }
  EXPECT_EQ(world->count("/doc.json"), 4u);
}

TEST_F(CacheTest, FailuresKeepTheirOwnTexts) {
  // Two replies because both the direct fetch and the cached fetch each use one.
  world->script("/missing.json", {world::text_reply(404, "no such loader"),
                                  world::text_reply(404, "no such loader")});
  const auto expected = net::fetch_json(world->url("/missing.json"));
  ASSERT_FALSE(expected);
  const auto fetched = fetch_json_cached(world->url("/missing.json"), cache);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error(), expected.error());
  EXPECT_FALSE(fs::exists(cache));

  // A cache folder that cannot be made: the write's text, the document dropped.
  testing::write_file(dir.path / "blocker", "a file where a folder should be");
  const fs::path blocked = dir.path / "blocker" / "x.json";
  const auto write_error = net::write_atomic(blocked, "{}");
  ASSERT_FALSE(write_error);
  const auto written = fetch_json_cached(url, blocked);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), write_error.error());
}

}  // namespace
}  // namespace corvind::game
