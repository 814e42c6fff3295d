/*
 * Tests resolve_pack against a scoped fake world that serves fixture packs or packs built in
 * memory. The tests check the entries, metafile map and optional mods it returns, how many
 * requests it made and how many workers it started. Each test gets a fresh fixture: SetUp makes a
 * client whose retry sleep returns at once and a new temporary folder for the state file, and
 * TearDown deletes that folder. A warm resolution needs remember() to have written the state file
 * first. Tests then call clear_requests() so the request counts cover only the next run. The
 * EntryPath tests call check_entry_path and mod_path directly.
 */
#include "pack/resolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <ostream>
#include <random>
#include <tuple>

#include "core/endpoints.h"
#include "core/text.h"
#include "net/digest.h"
#include "world/pack_world.h"
#include "world/scoped_world.h"

namespace corvind::pack {
namespace {

namespace fs = std::filesystem;
using world::MetaFile;
using world::PackFile;

// Fixture packs sit under the folder named by the CORVIND_FIXTURES definition given at build time.
const fs::path kPacks = fs::path(CORVIND_FIXTURES) / "packs";

// Each call returns a new empty folder in the system temp directory. The name joins a number drawn
// once per process with a counter that rises on every call, so tests in one run never share a
// folder.
fs::path fresh_dir() {
  static std::atomic<int> n{0};
  static const unsigned run = std::random_device{}();
  const fs::path dir = fs::temp_directory_path() / format("corvind-pack-{}-{}", run, n++);
  // Removes whatever an earlier run left under the same name, so the folder starts empty.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

// Readable failures instead of byte dumps.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{" << e.path << ", " << e.url << ", " << e.hash_format << ", " << e.hash << ", "
      << e.preserve << ", "
      << (e.optional ? e.optional->name + "/" + e.optional->description + "/" +
                           (e.optional->default_ ? "on" : "off")
                     : std::string("-"))
      << "}";
}

namespace {

std::string sha1(std::string_view s) {
  return net::hex_digest(net::HashKind::Sha1, s);
}

class Resolve : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test talks to the world, so the test stops here before any resolution if the world is
    // not usable.
    ASSERT_TRUE(world_);
    net::ClientSettings settings;
    // Assigns a sleep that returns at once, so retries on failed requests add no real waiting time
    // to the tests.
    settings.sleep = [](std::chrono::milliseconds) {};  // retries without real waits
    client_ = net::make_client(settings);
    dir_ = fresh_dir();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Always passes the fixture's state file, so a second call reads what remember() wrote as its
  // cache.
  Result<ResolvedPack> resolve(const PackSource& source, ResolveStats* stats = nullptr) {
    return resolve_pack(*client_, source, state_file(), stats);
  }
  // The default source is the asset service's pack folder, which the scoped world's endpoints
  // point at.
  Result<ResolvedPack> resolve(ResolveStats* stats = nullptr) {
    return resolve(default_pack_source(), stats);
  }
  fs::path state_file() const { return dir_ / "pack-state.json"; }
  // What a successful synchronisation of `r` would leave behind.
  void remember(const ResolvedPack& r) {
    // Only r.metas goes into the state, with the other member empty. Each call truncates the file
    // and writes it again.
    std::ofstream(state_file(), std::ios::binary) << pack_state_to_json(State{r.metas, {}});
  }
  // This is the URL the world serves a pack file at, so plain entries can be compared against it.
  std::string pack_url(std::string_view name) const {
    return world_->url(world::pack_file_path("/pack/", name));
  }
  // Counts the world's recorded requests for one pack file. Tests clear the requests first so the
  // count covers a single resolution.
  std::size_t fetched(std::string_view name) const {
    return world_->count(world::pack_file_path("/pack/", name));
  }

  world::ScopedWorld world_;  // endpoints point at it for the test
  std::shared_ptr<net::Client> client_;
  fs::path dir_;
};

// Orders entries by path, then url, then hash, so comparisons do not depend on the order in which
// metafile results arrive.
std::vector<Entry> sorted(std::vector<Entry> v) {
  std::sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.path, a.url, a.hash) < std::tie(b.path, b.url, b.hash);
  });
  return v;
}

// A cold run fetches pack.toml, index.toml and every metafile. After remember(), a warm run
// fetches only the two pack documents and returns the same result.
TEST_F(Resolve, ResolvesTheRealAusterePackAndThenOnlyFetchesTwoFiles) {
  const auto served = world::serve_pack(*world_, kPacks / "austere");
  ASSERT_TRUE(served) << served.error();
  ResolveStats cold;
  auto first = resolve(&cold);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->minecraft, "1.20.1");
  EXPECT_EQ(first->fabric, "0.16.13");
  EXPECT_EQ(world_->requests().size(), 191u);  // pack.toml, index.toml, 189 metafiles
  // 189 metafile jobs exceed the cap, so exactly 16 workers start.
  EXPECT_EQ(cold.worker_threads, 16u);
  EXPECT_EQ(first->metas.size(), 189u);
  EXPECT_TRUE(first->optional.empty());
  // 234 plain files, then 189 metafiles of which 15 are server-side.
  ASSERT_EQ(first->entries.size(), 234u + 174u);
  // A plain file takes its URL from the pack folder and its hash and format from index.toml.
  EXPECT_EQ(first->entries.front(),
            (Entry{"LICENSE",
                   pack_url("LICENSE"),
                   "sha256",
                   "73b636d0a536bae5edb7b4784143b260cd7f40884e31409ce8e25641756b5c41",
                   false,
                   {}}));
  // Plain entries keep index order, so index 233 is the last plain file.
  EXPECT_EQ(first->entries[233].path, "config/yungsmenutweaks-fabric-1_20_1.toml");
  EXPECT_EQ(first->metas.at("mods/luckperms.pw.toml").second, std::nullopt);  // side "server"

  // Two metafiles of the real pack (yungs-api and yungs-api-fabric) name one jar.
  std::map<std::string, Entry> by_path;
  for (const auto& e : first->entries) {
    by_path.emplace(e.path, e);
    EXPECT_TRUE(check_entry_path(e.path)) << e.path;
    EXPECT_FALSE(e.optional);
  }
  // One path appears twice, so the map ends up one shorter than the list.
  EXPECT_EQ(by_path.size(), first->entries.size() - 1);
  // Every plain entry is served from the pack folder under its own path.
  for (std::size_t i = 0; i < 234; ++i)
    EXPECT_EQ(first->entries[i].url, pack_url(first->entries[i].path));
  const std::string cf = world_->url("/curseforge/files/");
  // A mod with a direct download address gets that address as its url, along with the metafile's
  // hash format.
  EXPECT_EQ(
      by_path.at("mods/alloy-forgery-2.1.2+1.20.jar").url,
      "https://cdn.modrinth.com/data/jhl28YkY/versions/j3GoCoCc/alloy-forgery-2.1.2%2B1.20.jar");
  EXPECT_EQ(by_path.at("mods/alloy-forgery-2.1.2+1.20.jar").hash_format, "sha1");
  // A mod known only by a CurseForge file id gets a URL under the world's CurseForge files route,
  // followed by the percent-encoded filename.
  EXPECT_EQ(by_path.at("mods/configured-fabric-1.20.1-2.2.3.jar"),
            (Entry{"mods/configured-fabric-1.20.1-2.2.3.jar",
                   cf + "5180/902/configured-fabric-1.20.1-2.2.3.jar",
                   "sha1",
                   "c85adcba2f4cd0252dc8698d00a24b1e283d2cb8",
                   false,
                   {}}));
  // The '+' in the filename is percent-encoded as %2B in the built URL.
  EXPECT_EQ(by_path.at("mods/player-animation-lib-fabric-1.0.2-rc1+1.20.jar").url,
            cf + "4587/215/player-animation-lib-fabric-1.0.2-rc1%2B1.20.jar");
  EXPECT_EQ(by_path.at("mods/YungsBetterMineshafts-1.20-Fabric-4.0.4.jar").url,
            cf + "4769/64/YungsBetterMineshafts-1.20-Fabric-4.0.4.jar");
  // rfind(cf, 0) == 0 tests whether the URL starts with the CurseForge prefix.
  std::size_t curseforge = 0;
  for (const auto& e : first->entries) curseforge += e.url.rfind(cf, 0) == 0;
  EXPECT_EQ(curseforge, 8u);

  // The warm run below must see only its own requests, so the first run's requests are cleared
  // after storing the state.
  remember(*first);
  world_->clear_requests();
  ResolveStats warm;
  auto second = resolve(&warm);
  ASSERT_TRUE(second) << second.error();
  // All 189 metafiles match their stored index hashes, so only pack.toml and index.toml are
  // requested.
  EXPECT_EQ(world_->requests().size(), 2u);
  // No metafile needs fetching, so no worker starts.
  EXPECT_EQ(warm.worker_threads, 0u);
  EXPECT_EQ(sorted(second->entries), sorted(first->entries));
  EXPECT_EQ(second->metas, first->metas);
}

// Both metafiles are fetched before pack.toml's versions are checked, so the run fails only after
// those fetches.
TEST_F(Resolve, ExamplePackFetchesBothMetafilesThenNamesTheMissingFabric) {
  const auto served = world::serve_pack(*world_, kPacks / "example");
  ASSERT_TRUE(served) << served.error();
  auto r = resolve();
  ASSERT_FALSE(r);
  // The example pack has no fabric version in pack.toml, and the error text names it.
  EXPECT_EQ(r.error(), "pack.toml sin versión de fabric");
  EXPECT_EQ(fetched("mods/borderless-mining.pw.toml"), 1u);
  EXPECT_EQ(fetched("mods/screenshot-to-clipboard-fabric.pw.toml"), 1u);
}

TEST_F(Resolve, BuildsEachKindOfEntry) {
  // A PackFile lists its name, body, whether it is a metafile, whether it is preserved, and
  // optionally a hash format (sha256 when left out, as entry 0 shows). The preserve flag set on
  // cf's index line does not reach its mod entry, which expects false.
  const std::vector<PackFile> files = {
      {"config/a.json", "{}", false, true},
      {"options.txt", "x", false, false, "sha1"},
      {"root.pw.toml",
       world::metafile_toml({.name = "Root", .filename = "root.jar", .url = "https://m/r.jar"}),
       true},
      {"mods/cf.pw.toml",
       world::metafile_toml({.name = "CF", .filename = "My Mod+1.jar", .curseforge_id = 1234005}),
       true, true},
      {"mods/small.pw.toml",
       world::metafile_toml({.name = "S", .filename = "s.jar", .curseforge_id = 999}), true},
      {"mods/opt.pw.toml",
       world::metafile_toml({.name = "Shaders",
                             .filename = "o.jar",
                             .url = "u",
                             .optional = true,
                             .default_on = true}),
       true},
      {"mods/desc.pw.toml",
       world::metafile_toml({.name = "Map",
                             .filename = "d.jar",
                             .url = "u",
                             .optional = true,
                             .description = "Un mapa"}),
       true},
      {"mods/off.pw.toml",
       world::metafile_toml({.name = "Off",
                             .filename = "f.jar",
                             .url = "u",
                             .optional = false,
                             .default_on = true,
                             .description = "x"}),
       true},
      {"mods/server.pw.toml",
       world::metafile_toml({.name = "Srv", .filename = "srv.jar", .side = "server", .url = "u"}),
       true},
      {"mods/upper.pw.toml",
       world::metafile_toml({.name = "Up", .filename = "up.jar", .side = "Server", .url = "u"}),
       true},
  };
  // The built pack is served under the default /pack/ folder that resolve() uses.
  world::serve_pack_files(*world_, world::build_pack(files));
  auto r = resolve();
  ASSERT_TRUE(r) << r.error();
  // Plain files come first, in index order, ahead of the mod entries.
  ASSERT_GE(r->entries.size(), 2u);
  EXPECT_EQ(r->entries[0], (Entry{"config/a.json",
                                  pack_url("config/a.json"),
                                  "sha256",
                                  net::hex_digest(net::HashKind::Sha256, "{}"),
                                  true,
                                  {}}));
  EXPECT_EQ(r->entries[1],
            (Entry{"options.txt", pack_url("options.txt"), "sha1", sha1("x"), false, {}}));

  // metafile_toml writes this same hash into every metafile it builds, so every mod entry expects
  // it.
  const std::string h = "2a5b1cdd7dacaba4012c0a3d116d726302f62dca";
  const std::string cf = world_->url("/curseforge/files/");
  // The CurseForge id is split by 1000 with no zero padding: 1234005 gives 1234/5 and 999 gives
  // 0/999. optional = false drops the default and description of off.pw.toml. Side "Server" is not
  // "server", so up.jar stays. srv.jar has no entry. A metafile at the root gives a bare root.jar.
  const std::vector<Entry> mods = {
      {"mods/My Mod+1.jar", cf + "1234/5/My%20Mod%2B1.jar", "sha1", h, false, {}},
      {"mods/d.jar", "u", "sha1", h, false, Optional{"Map", "Un mapa", false}},
      {"mods/f.jar", "u", "sha1", h, false, {}},
      {"mods/o.jar", "u", "sha1", h, false, Optional{"Shaders", "", true}},
      {"mods/s.jar", cf + "0/999/s.jar", "sha1", h, false, {}},
      {"mods/up.jar", "u", "sha1", h, false, {}},
      {"root.jar", "https://m/r.jar", "sha1", h, false, {}},
  };
  // The first two entries are the plain files, so only the rest are compared as mods.
  EXPECT_EQ(sorted({r->entries.begin() + 2, r->entries.end()}), mods);
  // Only metafiles marked optional appear here, keyed by mod path.
  EXPECT_EQ(r->optional, (std::map<std::string, Optional>{{"mods/d.jar", {"Map", "Un mapa", false}},
                                                          {"mods/o.jar", {"Shaders", "", true}}}));
  // All eight metafiles are in metas, the server-side one included, even though only seven give
  // entries.
  ASSERT_EQ(r->metas.size(), 8u);
  EXPECT_EQ(r->metas.at("mods/server.pw.toml").second, std::nullopt);
  // A metafile's first member is the index's sha256 of its body, and this value is what the cache
  // is checked against.
  EXPECT_EQ(r->metas.at("mods/cf.pw.toml").first,
            net::hex_digest(net::HashKind::Sha256, files[3].body));
}

TEST_F(Resolve, CacheIsKeyedByPathAndExactIndexHash) {
  const std::string meta_a = world::metafile_toml({.name = "A", .filename = "a.jar", .url = "u"});
  const std::string meta_b = world::metafile_toml({.name = "B", .filename = "b.jar", .url = "u"});
  auto pack =
      world::build_pack({{"mods/a.pw.toml", meta_a, true}, {"mods/b.pw.toml", meta_b, true}});
  world::serve_pack_files(*world_, pack);
  auto first = resolve();
  ASSERT_TRUE(first) << first.error();

  // The stored entry of b carries a URL no fetch would give, so a cache hit shows;
  // a member for a metafile the index no longer has is dropped.
  ResolvedPack stored = *first;
  stored.metas.at("mods/b.pw.toml").second->url = "https://cached/b.jar";
  stored.metas["mods/gone.pw.toml"] = {"h", std::nullopt};
  // The index now writes a's hash in upper case: fetched again, and it still verifies.
  std::string& index = pack.at("index.toml");
  const std::string hash_a = net::hex_digest(net::HashKind::Sha256, meta_a);
  std::string upper = hash_a;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only the case of a's hash changes. The digest still verifies, because case is ignored there,
  // but the cache compares the exact text and misses.
  index.replace(index.find(hash_a), hash_a.size(), upper);
  std::string& toml = pack.at("pack.toml");
  // The + 8 skips the 8 characters of hash = " so the 64 hex digits after them are overwritten.
  // They become the new index's sha256, so pack.toml keeps verifying the edited index.
  const auto at = toml.find("hash = \"") + 8;
  toml.replace(at, 64, net::hex_digest(net::HashKind::Sha256, index));
  // The edited files replace what the world served before.
  world::serve_pack_files(*world_, pack);
  remember(stored);
  world_->clear_requests();

  ResolveStats stats;
  auto second = resolve(&stats);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(fetched("mods/a.pw.toml"), 1u);
  EXPECT_EQ(fetched("mods/b.pw.toml"), 0u);
  // Only a has to be fetched, so exactly one worker starts.
  EXPECT_EQ(stats.worker_threads, 1u);
  // The stored gone.pw.toml, which the index lacks, is not carried over.
  EXPECT_EQ(second->metas.size(), 2u);
  // The new key is the index's hash text as written, in upper case.
  EXPECT_EQ(second->metas.at("mods/a.pw.toml").first, upper);
  EXPECT_EQ(second->metas.at("mods/b.pw.toml").second->url, "https://cached/b.jar");

  // A cached entry is path-checked like a fetched one.
  stored.metas.at("mods/b.pw.toml").second->path = "../b.jar";
  remember(stored);
  // The check rejects the cached path, and the error names it.
  EXPECT_EQ(resolve(), Result<ResolvedPack>(fail("../b.jar: ruta fuera de la carpeta del juego")));

  // A state file the reader rejects is no cache at all.
  std::ofstream(state_file(), std::ios::binary) << R"({"metas":{}})";
  world_->clear_requests();
  ASSERT_TRUE(resolve());
  // With no usable cache, the run fetches pack.toml, index.toml and both metafiles: four requests.
  EXPECT_EQ(world_->requests().size(), 4u);
}

// The worker count is min(jobs, 16), including zero workers when there are no metafiles.
TEST_F(Resolve, StartsOneWorkerPerJobUpToSixteen) {
  for (const int mods : {0, 1, 3, 16, 40}) {
    std::vector<PackFile> files;
    for (int i = 0; i < mods; ++i)
      files.push_back(
          {format("mods/m{}.pw.toml", i),
           world::metafile_toml({.name = "M", .filename = format("m{}.jar", i), .url = "u"}),
           true});
    world::serve_pack_files(*world_, world::build_pack(files));
    // Deleting the state file means no earlier round can serve as cache, so every metafile becomes
    // a job.
    fs::remove(state_file());
    ResolveStats stats;
    auto r = resolve(&stats);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->entries.size(), static_cast<std::size_t>(mods));
    EXPECT_EQ(stats.worker_threads, static_cast<std::size_t>(std::min(mods, 16))) << mods;
  }
}

TEST_F(Resolve, ServesAnEventPackByFileMapOrByTheFolderOfItsUrl) {
  const auto pack = world::build_pack(
      {{"config/c.txt", "c"},
       {"mods/a.pw.toml", world::metafile_toml({.name = "A", .filename = "a.jar", .url = "u"}),
        true}});
  Event by_map;
  // serve_file_map returns the name-to-URL map under which the world serves each pack file.
  by_map.pack.files = world::serve_file_map(*world_, pack);
  auto r = resolve(event_pack_source(by_map));
  ASSERT_TRUE(r) << r.error();
  // A file-map entry uses the map's URL exactly as given.
  EXPECT_EQ(r->entries[0].url, by_map.pack.files.at("config/c.txt"));
  EXPECT_EQ(r->entries.size(), 2u);

  // Without a map entry for the plain file, resolution stops after pack.toml and index.toml,
  // before any metafile is requested.
  by_map.pack.files.erase("config/c.txt");
  world_->clear_requests();
  EXPECT_EQ(resolve(event_pack_source(by_map)),
            Result<ResolvedPack>(fail("config/c.txt falta en el pack del evento")));
  EXPECT_EQ(world_->requests().size(), 2u);  // no metafile was fetched
  // An Event with no URL and no files becomes an empty file map, so even pack.toml is missing.
  EXPECT_EQ(resolve(event_pack_source(Event{})),
            Result<ResolvedPack>(fail("pack.toml falta en el pack del evento")));

  // Only the folder of the event URL matters, so the file name whatever.toml is ignored.
  world::serve_pack_files(*world_, pack, "/ev/summer/");
  Event by_url;
  by_url.pack.url = world_->url("/ev/summer/whatever.toml");
  auto u = resolve(event_pack_source(by_url));
  ASSERT_TRUE(u) << u.error();
  EXPECT_EQ(u->entries[0].url, world_->url("/ev/summer/config/c.txt"));
}

struct FaultCase {
  const char* what;
  std::vector<PackFile> files;
  const char* versions;  // none: the usual two
  std::string error;     // ending in ": ", the start of the text
  // Faults in plain file paths are caught before any metafile is requested, so those cases set
  // this to false.
  bool metafiles_fetched = true;
};

TEST_F(Resolve, ReportsEachFaultWithItsText) {
  const std::string ok_meta = world::metafile_toml({.name = "A", .filename = "a.jar", .url = "u"});
  const PackFile ok = {"mods/a.pw.toml", ok_meta, true};
  const std::string climbs = ": ruta fuera de la carpeta del juego";
  // Case texts ending in ": " are matched as a prefix. Metafile faults are reported ahead of
  // missing versions. NUL bytes are kept by giving the string length explicitly. An empty filename
  // leaves just the folder "mods/". A metafile in "/mods" gives a rooted mod path.
  const FaultCase cases[] = {
      {"broken metafile",
       {ok, {"mods/b.pw.toml", "name = \"B\"\nfilename = ", true}},
       nullptr,
       "mods/b.pw.toml: "},
      {"metafile lacking a key",
       {{"mods/b.pw.toml", "name = \"B\"\nfilename = \"b.jar\"\n", true}},
       nullptr,
       "mods/b.pw.toml: missing field `download`"},
      {"server-side metafile lacking download",
       {{"mods/s.pw.toml", "name = \"S\"\nfilename = \"s.jar\"\nside = \"server\"\n", true}},
       nullptr,
       "mods/s.pw.toml: missing field `download`"},
      {"no download address",
       {{"mods/b.pw.toml", world::metafile_toml({.name = "B", .filename = "b.jar"}), true}},
       nullptr,
       "mods/b.pw.toml: sin url de descarga"},
      {"file-id as a string",
       {{"mods/b.pw.toml",
         "name = \"B\"\nfilename = \"b.jar\"\n[download]\nhash-format = \"sha1\"\nhash = \"h\"\n"
         "[update.curseforge]\nfile-id = \"5\"\n",
         true}},
       nullptr,
       "mods/b.pw.toml: sin url de descarga"},
      {"no minecraft", {ok}, "fabric = \"1\"\n", "pack.toml sin versión de minecraft"},
      {"no fabric", {ok}, "minecraft = \"1\"\n", "pack.toml sin versión de fabric"},
      {"failing metafile wins over missing versions",
       {{"mods/b.pw.toml", "x", true}},
       "",
       "mods/b.pw.toml: "},
      {"plain ../x", {ok, {"../x", "x"}}, nullptr, "../x" + climbs, false},
      {"plain C:/x", {ok, {"C:/x", "x"}}, nullptr, "C:/x" + climbs, false},
      {"plain c:x", {ok, {"c:x", "x"}}, nullptr, "c:x" + climbs, false},
      {"plain /x", {ok, {"/x", "x"}}, nullptr, "/x" + climbs, false},
      {"plain \\x", {ok, {"\\x", "x"}}, nullptr, "\\x" + climbs, false},
      {"plain mods\\..\\..\\x",
       {ok, {"mods\\..\\..\\x", "x"}},
       nullptr,
       "mods\\..\\..\\x" + climbs,
       false},
      {"plain ..\\0/x",
       {ok, {std::string("..\0/x", 4), "x"}},
       nullptr,
       std::string("..\0/x", 4) + climbs,
       false},
      {"plain .", {ok, {".", "x"}}, nullptr, "." + climbs, false},
      {"plain CON.txt", {ok, {"config/CON.txt", "x"}}, nullptr, "config/CON.txt" + climbs, false},
      {"filename with an escaped NUL",
       {{"mods/b.pw.toml",
         world::metafile_toml({.name = "B", .filename = std::string("..\0", 3), .url = "u"}),
         true}},
       nullptr,
       std::string("mods/..\0", 8) + climbs},
      {"empty filename names the folder",
       {{"mods/b.pw.toml", world::metafile_toml({.name = "B", .filename = "", .url = "u"}), true}},
       nullptr,
       "mods/" + climbs},
      {"plain config/../../x",
       {ok, {"config/../../x", "x"}},
       nullptr,
       "config/../../x" + climbs,
       false},
      {"filename climbing out",
       {ok,
        {"mods/b.pw.toml",
         world::metafile_toml({.name = "B", .filename = "../../b.jar", .url = "u"}), true}},
       nullptr,
       "mods/../../b.jar" + climbs},
      {"filename climbing with backslashes",
       {{"mods/b.pw.toml", world::metafile_toml({.name = "B", .filename = "..\\b.jar", .url = "u"}),
         true}},
       nullptr,
       "mods/..\\b.jar" + climbs},
      {"metafile in a root folder",
       {{"/mods/b.pw.toml", world::metafile_toml({.name = "B", .filename = "b.jar", .url = "u"}),
         true}},
       nullptr,
       "/mods/b.jar" + climbs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world::serve_pack_files(
        *world_, world::build_pack(c.files, c.versions ? c.versions : world::kPackVersions));
    world_->clear_requests();
    auto r = resolve();
    ASSERT_FALSE(r);
    // For prefix cases the error must start with the text and carry something after it, such as a
    // parser's message.
    if (c.error.ends_with(": ")) {
      EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
      EXPECT_GT(r.error().size(), c.error.size());
    } else {
      EXPECT_EQ(r.error(), c.error);
    }
    std::size_t metafile_requests = 0;
    // Only metafile requests are counted, because plain files are never fetched during resolution.
    for (const auto& f : c.files) metafile_requests += f.metafile ? fetched(f.name) : 0;
    EXPECT_EQ(metafile_requests > 0, c.metafiles_fetched);
  }
}

TEST_F(Resolve, ChecksDigestsAndPassesFetchFailuresOn) {
  const std::string meta = world::metafile_toml({.name = "A", .filename = "a.jar", .url = "u"});
  auto pack = world::build_pack({{"mods/a.pw.toml", meta, true}});

  auto tampered = pack;
  // Editing the index breaks pack.toml's hash for it, so the run fails before any metafile is
  // fetched.
  tampered.at("index.toml") += "\n# changed\n";
  world::serve_pack_files(*world_, tampered);
  world_->clear_requests();
  EXPECT_EQ(resolve(), Result<ResolvedPack>(fail("hash del pack no coincide")));
  EXPECT_EQ(fetched("mods/a.pw.toml"), 0u);

  tampered = pack;
  // An edited metafile no longer matches its index hash, and this gives the same error text.
  tampered.at("mods/a.pw.toml") += "# changed\n";
  world::serve_pack_files(*world_, tampered);
  EXPECT_EQ(resolve(), Result<ResolvedPack>(fail("hash del pack no coincide")));

  world::serve_pack_files(*world_, pack);
  auto bad_pack = pack;
  bad_pack.at("pack.toml") = "[versions]\n";
  world::serve_pack_files(*world_, bad_pack);
  // A pack.toml without an index key fails with the parser's text, prefixed by the file name.
  EXPECT_EQ(resolve(), Result<ResolvedPack>(fail("pack.toml: missing field `index`")));

  world::serve_pack_files(*world_, pack);
  const std::string index_path = world::pack_file_path("/pack/", "index.toml");
  world_->script(index_path, {world::text_reply(500, "down")});
  // A non-success reply becomes "HTTP <status>: <body>".
  EXPECT_EQ(resolve(), Result<ResolvedPack>(fail("HTTP 500: down")));
  const std::string meta_path = world::pack_file_path("/pack/", "mods/a.pw.toml");
  world_->script(meta_path, {world::text_reply(404, "gone")});
  // This run gets past the index and fails on the metafile's scripted 404 instead.
  EXPECT_EQ(resolve(), Result<ResolvedPack>(fail("HTTP 404: gone")));
  // A transport failure of every try comes back as the client's own text. A fresh
  // client, so that no kept connection slips past the refusals.
  net::ClientSettings settings;
  settings.sleep = [](std::chrono::milliseconds) {};
  world_->refuse_connections(3);
  auto refused = resolve_pack(*net::make_client(settings), default_pack_source(), state_file());
  ASSERT_FALSE(refused);
  // The first request of a resolution is for pack.toml, so the refusal names that URL.
  const std::string client_text =
      format("error sending request for url ({}): ", pack_url("pack.toml"));
  EXPECT_EQ(refused.error().rfind(client_text, 0), 0u) << refused.error();
  EXPECT_TRUE(resolve());  // the world serves again
}

TEST(EntryPath, RefusesPathsThatLeaveOrNameTheGameFolder) {
  // "..a" and "./x" contain dots but never climb out, so they are accepted.
  for (const char* ok : {"mods/a.jar", "a", "..a/b", "./x", "a/./b"})
    EXPECT_TRUE(check_entry_path(ok)) << ok;
  // Besides what climbs or is rooted: the game folder itself, and names that
  // Windows reads otherwise (core/inside_path_test.cpp has the whole table).
  for (const char* bad :
       {"..",           "../x",     "a/..",  "a/../../b",  "a\\..\\b",    "/x", "\\x", "//server/x",
        "\\\\?\\C:\\x", "C:/x",     "z:x",   "C:",         "a:b",         "",   ".",   "./",
        "mods/C:/x",    "mods/a:b", "a../b", "mods/.../x", "mods/nul.jar"})
    EXPECT_FALSE(check_entry_path(bad)) << bad;
}

// The mod path is the text before the metafile's last "/", then "/", then the filename, or just
// the filename when that text is empty. For example, "/a.pw.toml" has an empty folder and gives
// "a.jar", while "//a.pw.toml" has folder "/" and gives "//a.jar".
TEST(EntryPath, PlacesAModBesideItsMetafile) {
  EXPECT_EQ(mod_path("mods/a.pw.toml", "a.jar"), "mods/a.jar");
  EXPECT_EQ(mod_path("a.pw.toml", "a.jar"), "a.jar");
  EXPECT_EQ(mod_path("/a.pw.toml", "a.jar"), "a.jar");
  EXPECT_EQ(mod_path("x/y/a.pw.toml", "my mod.jar"), "x/y/my mod.jar");
  EXPECT_EQ(mod_path("//a.pw.toml", "a.jar"), "//a.jar");
}

}  // namespace
}  // namespace corvind::pack
