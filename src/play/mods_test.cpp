/*
 * Checks sync_mods against a local HTTP server from world::World, which serves each pack entry's
 * body and records every request, using a temporary game folder and state file. The ModSync
 * fixture turns Listed rows into pack entries with real digests, writes pack-state.json and lays
 * out files, folders and links before each case. Afterwards it reads back the game folder, the new
 * installed map and the requests made. The decision table checks most rules in one loop. Later
 * tests cover progress, recorded paths that leave the folder, links, a failed download and retries
 * with a recording sleep function.
 */
#include "play/mods.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "core/testing/status_log.h"
#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "net/digest.h"
#include "pack/state.h"
#include "platform/platform.h"
#include "world/world.h"

namespace corvind::play {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_file;
using corvind::testing::slurp;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using corvind::testing::StatusLog;

// A pack file as a case writes it; the world serves its body at /m/<path>.
struct Listed {
  std::string path;
  std::string body;
  // Copied into the entry as written, so a case can name a format that sync_mods does not know,
  // such as "SHA256" or "md5".
  std::string hash_format = "sha1";
  bool preserve = false;
  std::optional<bool> optional_default;  // none: not optional
  std::optional<std::string> hash;       // none: the body's real digest
};

// Any name other than sha256 and sha512 falls back to SHA-1, so rows with an unknown format give
// their hash explicitly.
std::string digest(const std::string& format, const std::string& body) {
  if (format == "sha256") return net::hex_digest(net::HashKind::Sha256, body);
  if (format == "sha512") return net::hex_digest(net::HashKind::Sha512, body);
  return net::hex_digest(net::HashKind::Sha1, body);
}

// What lies in the game folder before a case runs.
struct Before {
  // Folder puts a file inside the folder so fs::remove cannot delete it; LinkOut makes a symbolic
  // link to a file under outside().
  enum Kind { File, Folder, LinkOut } kind = File;
  std::string path;
  std::string content;  // File: its bytes; LinkOut: the bytes of the outside target
};

struct ModSync : ::testing::Test {
  std::unique_ptr<world::World> world = world::World::start();
  corvind::testing::TempDir dir{"mods"};
  fs::path game = dir.root / "game";
  fs::path state_file = dir.root / "pack-state.json";
  StatusLog status;
  std::vector<std::chrono::milliseconds> sleeps;
  // Records each wait instead of sleeping, so thirty attempts take no time and their waits can be
  // counted.
  SleepFn sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };

  void SetUp() override { ASSERT_TRUE(world); }

  pack::Entry entry(const Listed& s) {
    // The URL path is a hash of the entry path, so two entries for one path share a URL, and
    // fetching it twice would show as two equal requests.
    const std::string served = "/m/" + std::to_string(std::hash<std::string>{}(s.path));
    world->file(served, s.body);
    // Fields in order: path, url, hash format, hash, preserve and optional; the hash defaults to
    // the body's digest in the row's format.
    pack::Entry e{s.path,        world->url(served),
                  s.hash_format, s.hash.value_or(digest(s.hash_format, s.body)),
                  s.preserve,    std::nullopt};
    if (s.optional_default) e.optional = Optional{s.path, "", *s.optional_default};
    return e;
  }
  pack::ResolvedPack resolved(const std::vector<Listed>& listed) {
    pack::ResolvedPack p{"1.20.1", "0.16.13", {}, {}, {}};
    for (const Listed& s : listed) p.entries.push_back(entry(s));
    // A fixed meta entry lets tests check that the written state copies the pack's metas.
    p.metas["mods/x.pw.toml"] = {"abc", std::nullopt};
    return p;
  }
  // Writes a state file whose installed map is `installed` and whose metas are empty.
  void record(const std::map<std::string, std::string>& installed) {
    pack::State s;
    s.installed = installed;
    put_file(state_file, pack::pack_state_to_json(s));
  }
  void lay_out(const std::vector<Before>& before) {
    for (const Before& b : before) {
      const fs::path at = game / b.path;
      if (b.kind == Before::File) put_file(at, b.content);
      if (b.kind == Before::Folder) put_file(at / "held-open.bin", "x");
      if (b.kind == Before::LinkOut) {
        put_file(outside(b.path), b.content);
        fs::create_directories(at.parent_path());
        fs::create_symlink(outside(b.path), at);
      }
    }
  }
  // Only the file name is kept, so links laid out in one case must have distinct names.
  fs::path outside(const std::string& path) const {
    return dir.root / "outside" / fs::path(path).filename();
  }
  // Every entry below the game folder: regular files by content, links as "-> target".
  std::map<std::string, std::string> game_files() const {
    std::map<std::string, std::string> out;
    if (!fs::exists(game)) return out;
    // The iterator does not follow links to folders, and the symlink check comes first, so a link
    // is listed by its target path rather than its content. Folders themselves are not listed.
    for (auto it = fs::recursive_directory_iterator(game); it != fs::recursive_directory_iterator();
         ++it) {
      const std::string rel = fs::relative(it->path(), game).generic_string();
      if (it->is_symlink())
        out[rel] = "-> " + fs::read_symlink(it->path()).string();
      else if (it->is_regular_file())
        out[rel] = slurp(it->path());
    }
    return out;
  }
  std::map<std::string, std::string> installed_now() const {
    // An unreadable state yields a sentinel entry, so the comparison fails with something visible.
    auto s = pack::read_pack_state(slurp(state_file));
    return s ? s->installed : std::map<std::string, std::string>{{"<unreadable>", ""}};
  }
  std::vector<std::string> fetched() const {
    std::vector<std::string> out;
    for (const auto& r : world->requests()) out.push_back(r.path);
    // Sorted because the batch's workers may fetch in any order.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string served_path(const std::string& path) const {
    return "/m/" + std::to_string(std::hash<std::string>{}(path));
  }
};

const std::string kJarA = "jar A, version 2";
const std::string kJarB = "jar B";

// Each row: the pack, the choices, what pack-state.json recorded and what lay in
// the game folder before; then every file of the game folder, the new
// `installed` map and the files fetched.
TEST_F(ModSync, DecisionTable) {
  struct Case {
    const char* name;
    std::vector<Listed> pack;
    Choices choices;
    std::map<std::string, std::string> recorded;
    std::vector<Before> before;
    std::map<std::string, std::string> files_after;
    // The expected hash for each path is that of the last pack entry naming it, which matches the
    // rule in sync_mods.
    std::vector<std::string> installed_after;  // paths; hashes are the pack's
    std::vector<std::string> fetched;
  };
  const std::string old_a_hash = digest("sha1", "jar A, version 1");
  // In the optional row, an explicit choice beats the default both ways, and an unchosen entry
  // takes its default. In "outdated and unwanted", config/keep.txt is preserved but off by
  // default, so it is neither wanted nor deleted and drops out of installed; already-gone.jar is
  // skipped as absent. In the "named twice" rows, the last entry's hash is recorded, and a file
  // recorded under the first entry's sha512 digest still counts as up to date. "SHA256" matches no
  // format, so "not the digest" is downloaded unchecked.
  const std::vector<Case> cases = {
      {"optional entries: off, on, by default",
       {{"mods/a.jar", kJarA},
        {"mods/off-by-default.jar", "o1", "sha1", false, false},
        {"mods/on-by-default.jar", "o2", "sha1", false, true},
        {"mods/chosen-on.jar", "o3", "sha1", false, false},
        {"mods/chosen-off.jar", "o4", "sha1", false, true}},
       {{"mods/chosen-on.jar", true}, {"mods/chosen-off.jar", false}},
       {},
       {},
       {{"mods/a.jar", kJarA}, {"mods/on-by-default.jar", "o2"}, {"mods/chosen-on.jar", "o3"}},
       {"mods/a.jar", "mods/chosen-on.jar", "mods/on-by-default.jar"},
       {"mods/a.jar", "mods/chosen-on.jar", "mods/on-by-default.jar"}},
      {"an optional entry switched off is deleted when recorded",
       {{"mods/opt.jar", "opt", "sha1", false, true}},
       {{"mods/opt.jar", false}},
       {{"mods/opt.jar", digest("sha1", "opt")}},
       {{Before::File, "mods/opt.jar", "opt"}},
       {},
       {},
       {}},
      {"preserve: kept when present whatever its hash, fetched when missing",
       {{"options.txt", "pack options", "sha1", true},
        {"config/unrecorded.txt", "pack config", "sha1", true},
        {"config/missing.txt", "pack default", "sha1", true}},
       {},
       {{"options.txt", digest("sha1", "older pack options")}},
       {{Before::File, "options.txt", "the user's own options"},
        {Before::File, "config/unrecorded.txt", "edited"}},
       {{"options.txt", "the user's own options"},
        {"config/unrecorded.txt", "edited"},
        {"config/missing.txt", "pack default"}},
       {"config/missing.txt", "config/unrecorded.txt", "options.txt"},
       {"config/missing.txt"}},
      {"a recorded file the user deleted is fetched again; unchanged ones stay",
       {{"mods/a.jar", kJarA}, {"mods/b.jar", kJarB}},
       {},
       {{"mods/a.jar", digest("sha1", kJarA)}, {"mods/b.jar", digest("sha1", kJarB)}},
       {{Before::File, "mods/b.jar", kJarB}},
       {{"mods/a.jar", kJarA}, {"mods/b.jar", kJarB}},
       {"mods/a.jar", "mods/b.jar"},
       {"mods/a.jar"}},
      {"unrecorded files the pack does not name are left alone",
       {{"mods/a.jar", kJarA}},
       {},
       {{"mods/a.jar", digest("sha1", kJarA)}},
       {{Before::File, "mods/a.jar", kJarA},
        {Before::File, "mods/users-own.jar", "mine"},
        {Before::File, "saves/world/level.dat", "a world"}},
       {{"mods/a.jar", kJarA},
        {"mods/users-own.jar", "mine"},
        {"saves/world/level.dat", "a world"}},
       {"mods/a.jar"},
       {}},
      {"outdated and unwanted recorded files are deleted, a preserved path is not",
       {{"mods/a.jar", kJarA}, {"config/keep.txt", "k", "sha1", true, false}},
       {},
       {{"mods/a.jar", old_a_hash},
        {"mods/removed.jar", "0000"},
        {"config/keep.txt", "1111"},
        {"mods/already-gone.jar", "2222"}},
       {{Before::File, "mods/a.jar", "jar A, version 1"},
        {Before::File, "mods/removed.jar", "r"},
        {Before::File, "config/keep.txt", "user's"}},
       {{"mods/a.jar", kJarA}, {"config/keep.txt", "user's"}},
       {"mods/a.jar"},
       {"mods/a.jar"}},
      {"a file the pack names but nothing recorded is replaced",
       {{"mods/a.jar", kJarA}},
       {},
       {},
       {{Before::File, "mods/a.jar", "a stray copy"}},
       {{"mods/a.jar", kJarA}},
       {"mods/a.jar"},
       {"mods/a.jar"}},
      {"an unknown hash format is fetched without a check and recorded as written",
       {{"mods/upper.jar", "u", "SHA256", false, std::nullopt, "not the digest"},
        {"mods/md5.jar", "m", "md5", false, std::nullopt, "72fb236af55cc9abf6e318ea717efdab"}},
       {},
       {},
       {},
       {{"mods/upper.jar", "u"}, {"mods/md5.jar", "m"}},
       {"mods/md5.jar", "mods/upper.jar"},
       {"mods/md5.jar", "mods/upper.jar"}},
      {"a path the pack names twice is fetched once",
       {{"mods/dup.jar", "dup", "sha1"}, {"mods/dup.jar", "dup", "sha512"}},
       {},
       {},
       {},
       {{"mods/dup.jar", "dup"}},
       {"mods/dup.jar"},
       {"mods/dup.jar"}},
      {"a path named twice and recorded under either hash is up to date",
       {{"mods/dup.jar", "dup", "sha512"}, {"mods/dup.jar", "dup", "sha1"}},
       {},
       {{"mods/dup.jar", digest("sha512", "dup")}},
       {{Before::File, "mods/dup.jar", "dup"}},
       {{"mods/dup.jar", "dup"}},
       {"mods/dup.jar"},
       {}},
      {"every digest format the pack names is checked",
       {{"mods/one.jar", "1", "sha1"},
        {"mods/two.jar", "2", "sha256"},
        {"mods/five.jar", "5", "sha512"}},
       {},
       {},
       {},
       {{"mods/one.jar", "1"}, {"mods/two.jar", "2"}, {"mods/five.jar", "5"}},
       {"mods/five.jar", "mods/one.jar", "mods/two.jar"},
       {"mods/five.jar", "mods/one.jar", "mods/two.jar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything under the temporary root goes, including the game folder, the state file and the
    // outside targets, so no case sees another's files.
    fs::remove_all(dir.root);
    world->clear_requests();
    const pack::ResolvedPack p = resolved(c.pack);
    // An empty recorded map writes no state file at all, which sync_mods reads as nothing
    // installed.
    if (!c.recorded.empty()) record(c.recorded);
    lay_out(c.before);

    ASSERT_TRUE(sync_mods(p, c.choices, game, state_file, status.fn(), false, sleep));
    EXPECT_EQ(game_files(), c.files_after);
    std::map<std::string, std::string> want_installed;
    // Later entries overwrite earlier ones, so a path named twice expects its last entry's hash.
    for (const std::string& path : c.installed_after)
      for (const pack::Entry& e : p.entries)
        if (e.path == path) want_installed[path] = e.hash;
    EXPECT_EQ(installed_now(), want_installed);
    std::vector<std::string> want_fetched;
    for (const std::string& path : c.fetched) want_fetched.push_back(served_path(path));
    std::sort(want_fetched.begin(), want_fetched.end());
    EXPECT_EQ(fetched(), want_fetched);
    // Without autoplay there is one attempt and never a wait.
    EXPECT_TRUE(sleeps.empty());
  }
}

// mods/gone.jar is recorded but absent, so it is dropped from the state without a removal. With
// nothing to download, no progress is reported, yet the state file is still rewritten, equal byte
// for byte to one built from the pack's metas.
TEST_F(ModSync, NothingToFetchShowsNoProgressButRewritesTheState) {
  const pack::ResolvedPack p = resolved({{"mods/a.jar", kJarA}});
  lay_out({{Before::File, "mods/a.jar", kJarA}});
  record({{"mods/a.jar", p.entries[0].hash}, {"mods/gone.jar", "1234"}});

  ASSERT_TRUE(sync_mods(p, {}, game, state_file, status.fn(), false, sleep));
  EXPECT_THAT(status.texts(), IsEmpty());
  EXPECT_THAT(world->requests(), IsEmpty());
  pack::State want;
  want.metas = p.metas;
  want.installed = {{"mods/a.jar", p.entries[0].hash}};
  EXPECT_EQ(slurp(state_file), pack::pack_state_to_json(want));
}

TEST_F(ModSync, ProgressCountsTheFilesFetched) {
  const pack::ResolvedPack p = resolved({{"mods/a.jar", kJarA}, {"mods/b.jar", kJarB}});
  ASSERT_TRUE(sync_mods(p, {}, game, state_file, status.fn(), false, sleep));
  std::vector<std::pair<std::string, float>> got = status.entries;
  // Sorted because two workers may report in either order; 1 of 2 gives 0.5 and 2 of 2 gives 1.0.
  std::sort(got.begin(), got.end());
  EXPECT_THAT(got, ElementsAre(std::pair<std::string, float>{"Actualizando mods (1/2)", 0.5f},
                               std::pair<std::string, float>{"Actualizando mods (2/2)", 1.0f}));
}

// Recorded paths come from a file anything may have written: none of these may
// reach a file outside the game folder.
TEST_F(ModSync, RecordedPathsOutOfTheGameFolderAreNeverDeleted) {
  const pack::ResolvedPack p = resolved({{"mods/a.jar", kJarA}});
  const fs::path victim = dir.root / "victim.txt";
  put_file(victim, "outside");
  put_file(dir.root / "parent.txt", "outside");
  // This drive-style path names a real file inside the game folder, yet it is still left alone,
  // because the path rule refuses it by its form and not by where it leads.
  put_file(game / "C:" / "drive.txt", "inside, but named as a drive path");
  const std::string refused[] = {"../parent.txt", "..\\parent.txt", "mods/../../parent.txt",
                                 victim.string(), "C:/drive.txt",   "C:\\drive.txt",
                                 "\\parent.txt"};
  std::map<std::string, std::string> recorded;
  for (const std::string& path : refused) recorded[path] = "1234";
  record(recorded);

  ASSERT_TRUE(sync_mods(p, {}, game, state_file, status.fn(), false, sleep));
  EXPECT_EQ(slurp(victim), "outside");
  EXPECT_EQ(slurp(dir.root / "parent.txt"), "outside");
  EXPECT_EQ(slurp(game / "C:" / "drive.txt"), "inside, but named as a drive path");
  // Refused paths are not kept in the new state; only the pack's path remains.
  EXPECT_EQ(installed_now(),
            (std::map<std::string, std::string>{{"mods/a.jar", p.entries[0].hash}}));
}

TEST_F(ModSync, ALinkIsDeletedNeverWhatItPointsTo) {
  if (platform::under_wine()) GTEST_SKIP() << "wine makes no symbolic links";
  const pack::ResolvedPack p = resolved({{"mods/a.jar", kJarA}});
  // a.jar is a link recorded with another hash, so the link is removed and the real file fetched
  // in its place; old.jar is no longer wanted, so only its link goes.
  lay_out({{Before::LinkOut, "mods/a.jar", "outside a"},
           {Before::LinkOut, "mods/old.jar", "outside old"}});
  record({{"mods/a.jar", "an older hash"}, {"mods/old.jar", "1234"}});

  ASSERT_TRUE(sync_mods(p, {}, game, state_file, status.fn(), false, sleep));
  EXPECT_EQ(game_files(), (std::map<std::string, std::string>{{"mods/a.jar", kJarA}}));
  EXPECT_EQ(slurp(outside("mods/a.jar")), "outside a");
  EXPECT_EQ(slurp(outside("mods/old.jar")), "outside old");
}

TEST_F(ModSync, AFailedAttemptKeepsTheStateFileAndWhatItDid) {
  pack::ResolvedPack p = resolved({{"mods/a.jar", kJarA}, {"mods/b.jar", kJarB}});
  // b's URL answers 404, so the download batch fails after the removals have already run.
  p.entries[1].url = world->url("/missing.jar");
  lay_out({{Before::File, "mods/a.jar", "jar A, version 1"}, {Before::File, "mods/old.jar", "o"}});
  record({{"mods/a.jar", "an older hash"}, {"mods/old.jar", "1234"}});
  const std::string state_before = slurp(state_file);

  const Status synced = sync_mods(p, {}, game, state_file, status.fn(), false, sleep);
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error(), world->url("/missing.jar") + ": HTTP 404: Not Found");
  // The state file is rewritten only after a successful batch, so it keeps its old contents.
  EXPECT_EQ(slurp(state_file), state_before);
  // Removals made before the failed download are not undone, and no partial b.jar carries the
  // final name.
  EXPECT_FALSE(fs::exists(game / "mods/old.jar"));
  EXPECT_FALSE(fs::exists(game / "mods/b.jar"));
  EXPECT_TRUE(sleeps.empty());
}

// A folder in a file's place cannot be deleted for real, as a file the running
// game holds open cannot be on Windows.
TEST_F(ModSync, AnUndeletableFileIsTriedThirtyTimesWithAutoplayAndOnceWithout) {
  const pack::ResolvedPack p = resolved({{"mods/a.jar", kJarA}});
  lay_out({{Before::Folder, "mods/a.jar"}});
  record({{"mods/a.jar", "an older hash"}});
  const std::string state_before = slurp(state_file);
  // Windows refuses to delete a folder as a file with its "access denied".
  const std::string why =
      "mods/a.jar: " + (platform::is_windows()
                            ? platform::describe_error(std::error_code(5, std::system_category()))
                            : std::string("Directory not empty"));

  for (const bool autoplay : {false, true}) {
    SCOPED_TRACE(autoplay ? "autoplay" : "a press of the button");
    status.entries.clear();
    sleeps.clear();
    const Status synced = sync_mods(p, {}, game, state_file, status.fn(), autoplay, sleep);
    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error(), why);
    // Thirty attempts leave twenty-nine waits, each reported at 0.0 and lasting 2000 ms; the error
    // is the last attempt's removal error.
    const std::size_t waits = autoplay ? 29 : 0;
    EXPECT_EQ(status.entries, (std::vector<std::pair<std::string, float>>(
                                  waits, {"Esperando a que se cierre el juego...", 0.0f})));
    EXPECT_EQ(sleeps,
              std::vector<std::chrono::milliseconds>(waits, std::chrono::milliseconds(2000)));
    EXPECT_EQ(slurp(state_file), state_before);
  }
  // Removal fails before any download starts, so the server sees no request.
  EXPECT_THAT(world->requests(), IsEmpty());
}

TEST_F(ModSync, AnAttemptThatSucceedsAfterAFailureEndsTheRetries) {
  const pack::ResolvedPack p = resolved({{"mods/a.jar", kJarA}});
  lay_out({{Before::Folder, "mods/a.jar"}});
  record({{"mods/a.jar", "an older hash"}});
  int slept = 0;
  // The game "closes" during the third wait.
  const SleepFn closing = [&](std::chrono::milliseconds) {
    if (++slept == 3) fs::remove_all(game / "mods/a.jar");
  };
  // Attempts one to three fail, and after the third wait the folder is gone, so the fourth attempt
  // succeeds and no further wait follows, hence exactly three.
  ASSERT_TRUE(sync_mods(p, {}, game, state_file, status.fn(), true, closing));
  EXPECT_EQ(slept, 3);
  EXPECT_EQ(slurp(game / "mods/a.jar"), kJarA);
}

}  // namespace
}  // namespace corvind::play
