/*
 * Tests the three TOML readers and curseforge_file_id on inline documents and on a fixture pack.
 * Accepted documents are checked field by field. Refused ones are compared with the reader's exact
 * message. Broken or hostile TOML must give the TOML library's located error (" at line ") and
 * never a field error, since syntax faults must stop reading before any field is looked at. The
 * last test reads the fixture's pack.toml, then its index, then every metafile, the same order
 * resolve_pack follows.
 */
#include "pack/formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/file_read.h"

namespace corvind::pack {
namespace {

// A fixture file; a missing one fails the test with its name.
std::string fixture_text(const std::filesystem::path& p) {
  auto text = read_file(p);
  // gtest reports an exception escaping a test body as that test's failure with this text, so the
  // helper can return the text directly instead of asserting.
  if (!text) throw std::runtime_error(p.string() + ": " + text.error());
  return std::move(*text);
}

TEST(PackFormats, ReadsTheDocumentedExample) {
  auto pack = parse_pack_toml(R"(
name = "Example"
[index]
file = "index.toml"
hash-format = "sha256"
hash = "00ff"
[versions]
minecraft = "1.20.1"
fabric = "0.16.13"
)");
  ASSERT_TRUE(pack) << pack.error();
  EXPECT_EQ(pack->index.file, "index.toml");
  EXPECT_EQ(pack->index.hash_format, "sha256");
  EXPECT_EQ(pack->index.hash, "00ff");
  // Compared as a std::map, so order follows the keys, not the document, and the top-level "name"
  // key, which PackToml has no field for, is simply dropped.
  EXPECT_EQ(pack->versions,
            (std::map<std::string, std::string>{{"fabric", "0.16.13"}, {"minecraft", "1.20.1"}}));

  auto index = parse_index_toml(R"(
hash-format = "sha256"
[[files]]
file = "config/a.json"
hash = "aa"
preserve = true
[[files]]
file = "mods/sodium.pw.toml"
hash = "bb"
metafile = true
[[files]]
file = "options.txt"
hash = "cc"
hash-format = "sha1"
)");
  ASSERT_TRUE(index) << index.error();
  ASSERT_EQ(index->files.size(), 3u);
  EXPECT_EQ(index->hash_format, "sha256");
  const auto& f = index->files;
  EXPECT_TRUE(f[0].preserve);
  EXPECT_FALSE(f[0].metafile);
  EXPECT_FALSE(f[0].hash_format);  // the index's format is applied by resolution, not here
  EXPECT_TRUE(f[1].metafile);
  EXPECT_FALSE(f[1].preserve);
  EXPECT_EQ(f[2].hash_format, "sha1");

  auto meta = parse_meta_toml(R"(
name = "Sodium"
filename = "sodium-fabric.jar"
[download]
hash-format = "sha1"
hash = "0123456789012345678901234567890123456789"
mode = "metadata:curseforge"
[update.curseforge]
file-id = 5180902
project-id = 457570
[option]
optional = true
default = false
description = "Faster rendering"
)");
  ASSERT_TRUE(meta) << meta.error();
  EXPECT_EQ(meta->name, "Sodium");
  EXPECT_EQ(meta->filename, "sodium-fabric.jar");
  EXPECT_FALSE(meta->side);
  // The "mode" key inside [download] is unknown and ignored; with no url, the mod is located
  // through the update table instead.
  EXPECT_FALSE(meta->download.url);
  EXPECT_EQ(meta->download.hash_format, "sha1");
  ASSERT_TRUE(meta->option);
  EXPECT_TRUE(meta->option->optional);
  EXPECT_FALSE(meta->option->default_);
  EXPECT_EQ(meta->option->description, "Faster rendering");
  // Only file-id is read; project-id beside it plays no part.
  EXPECT_EQ(curseforge_file_id(*meta), 5180902);
}

TEST(PackFormats, AcceptsTheOtherWrittenForms) {
  // Array forms of nested records, inline tables, quoted keys, unknown keys.
  auto index = parse_index_toml(R"(
"hash-format" = "sha256"
extra = { anything = [1, "two"] }
files = [ ["a.txt", "aa", "sha1"], { file = "b.txt", hash = "bb", Hash = 5 } ]
)");
  // "Hash" differs from "hash" only in case, so it counts as an unknown key and is ignored.
  ASSERT_TRUE(index) << index.error();
  ASSERT_EQ(index->files.size(), 2u);
  EXPECT_EQ(index->files[0].file, "a.txt");
  EXPECT_EQ(index->files[0].hash_format, "sha1");
  // A three-element array fills file, hash and hash-format in that order; metafile and preserve
  // keep their false defaults.
  EXPECT_FALSE(index->files[0].metafile);
  EXPECT_FALSE(index->files[0].preserve);
  EXPECT_EQ(index->files[1].hash, "bb");

  auto meta = parse_meta_toml(R"(
name = "M"
filename = "m.jar"
side = "server"
download = ["https://x/m.jar", "sha1", "abc", "ignored beyond the last field"]
option = { default = true }
)");
  ASSERT_TRUE(meta) << meta.error();
  // In array form the download fields go url, hash-format, hash; the fourth element is beyond the
  // last field and is dropped.
  EXPECT_EQ(meta->download.url, "https://x/m.jar");
  EXPECT_EQ(meta->download.hash, "abc");
  EXPECT_EQ(meta->side, "server");
  ASSERT_TRUE(meta->option);
  // An option table holding only "default" leaves optional false, so resolve_meta_job would give
  // this mod no Optional part.
  EXPECT_FALSE(meta->option->optional);
  EXPECT_TRUE(meta->option->default_);
  EXPECT_FALSE(meta->option->description);

  // An empty files array is a valid index with no files, not an error.
  auto empty = parse_index_toml("hash-format = \"sha1\"\nfiles = []\n");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->files.empty());

  // An empty [versions] is accepted here; resolve_pack is what refuses a pack without "minecraft"
  // or "fabric".
  auto no_versions = parse_pack_toml("index = [\"i.toml\", \"md5\", \"x\"]\n[versions]\n");
  ASSERT_TRUE(no_versions) << no_versions.error();
  EXPECT_TRUE(no_versions->versions.empty());
  EXPECT_EQ(no_versions->index.hash_format, "md5");
}

TEST(PackFormats, FindsTheCurseForgeIdOnlyAsAnInteger) {
  const std::string head =
      "name = \"M\"\nfilename = \"m.jar\"\ndownload = [\"u\", \"sha1\", \"h\"]\n";
  // Only the first case has an integer at update.curseforge.file-id. The others cover a text id, a
  // float id, a non-table curseforge value, a text or datetime update, and the right table wrapped
  // in an array.
  const struct {
    const char* update;
    std::optional<std::int64_t> id;
  } cases[] = {
      {"update = { curseforge = { file-id = 7 } }", 7},
      {"update = { curseforge = { file-id = \"7\" } }", std::nullopt},
      {"update = { curseforge = { file-id = 7.0 } }", std::nullopt},
      {"update = { curseforge = 7 }", std::nullopt},
      {"update = \"curseforge\"", std::nullopt},
      {"update = 1979-05-27T07:32:00Z", std::nullopt},
      {"update = [ { curseforge = { file-id = 7 } } ]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // head ends with a newline, so each update starts on its own line; the empty case gives a
    // metafile with no update key at all.
    auto meta = parse_meta_toml(head + c.update);
    ASSERT_TRUE(meta) << c.update << ": " << meta.error();
    EXPECT_EQ(curseforge_file_id(*meta), c.id) << c.update;
  }
}

enum class Doc { Pack, Index, Meta };

std::string read_error(Doc doc, const std::string& text) {
  switch (doc) {
    case Doc::Pack: {
      auto r = parse_pack_toml(text);
      // "(read)" makes an accepted document show as a visible mismatch against the expected error
      // text.
      return r ? "(read)" : r.error();
    }
    case Doc::Index: {
      auto r = parse_index_toml(text);
      return r ? "(read)" : r.error();
    }
    case Doc::Meta: {
      auto r = parse_meta_toml(text);
      return r ? "(read)" : r.error();
    }
  }
  // Reached only by a Doc value outside the three enumerators; it keeps every path of the function
  // returning.
  return "";
}

TEST(PackFormats, NamesEachFaultAsTheReaderMust) {
  const std::string dl = "download = [\"u\", \"sha1\", \"h\"]\n";
  // Among these cases, the index entry needs the top-level hash-format even when it has its own, a
  // two-element array is one short of the three fields without defaults, and no TOML kind is
  // converted into another, so "true" as text is no boolean.
  const struct {
    Doc doc;
    std::string text;
    std::string error;
  } cases[] = {
      {Doc::Pack, "[versions]\nminecraft = \"1.20.1\"\n", "missing field `index`"},
      {Doc::Pack, "[index]\nfile = \"index.toml\"\n[versions]\n", "missing field `hash-format`"},
      {Doc::Pack, "index = [\"i\", \"sha1\", \"h\"]\n[versions]\nminecraft = \"1\"\nfabric = 16\n",
       "invalid type: integer `16`, expected a string"},
      {Doc::Pack, "index = [\"i\", \"sha1\", \"h\"]\nversions = \"1.20\"\n",
       "invalid type: string \"1.20\", expected a map"},
      {Doc::Pack, "index = \"index.toml\"\n[versions]\n",
       "invalid type: string \"index.toml\", expected struct IndexRef"},
      {Doc::Pack, "index = [\"i\", \"sha1\"]\n[versions]\n",
       "invalid length 2, expected struct IndexRef with 3 elements"},
      {Doc::Index, "hash-format = \"sha1\"\nfiles = { file = \"a\", hash = \"b\" }\n",
       "invalid type: map, expected a sequence"},
      {Doc::Index, "hash-format = \"sha1\"\nfiles = [[\"a\", \"b\"]]\n",
       "invalid length 2, expected struct IndexFile with 5 elements"},
      {Doc::Index, "[[files]]\nfile = \"a\"\nhash = \"b\"\nhash-format = \"sha1\"\n",
       "missing field `hash-format`"},
      {Doc::Index, "hash-format = \"sha1\"\n[[files]]\nfile = \"a\"\nHash = \"b\"\n",
       "missing field `hash`"},
      {Doc::Index,
       "hash-format = \"sha1\"\n[[files]]\nfile = \"a\"\nhash = \"b\"\nmetafile = \"true\"\n",
       "invalid type: string \"true\", expected a boolean"},
      {Doc::Index, "hash-format = \"sha1\"\nfiles = [7]\n",
       "invalid type: integer `7`, expected struct IndexFile"},
      {Doc::Meta, "filename = \"m.jar\"\n" + dl, "missing field `name`"},
      {Doc::Meta, "name = \"M\"\nfilename = \"m.jar\"\nside = \"server\"\n",
       "missing field `download`"},
      {Doc::Meta, "name = \"M\"\nfilename = \"m.jar\"\ndownload = [\"u\", \"sha1\"]\n",
       "invalid length 2, expected struct MetaDownload with 3 elements"},
      {Doc::Meta, "name = \"M\"\nfilename = \"m.jar\"\ndownload = [1.5, \"sha1\", \"h\"]\n",
       "invalid type: floating point `1.5`, expected a string"},
      {Doc::Meta, "name = \"M\"\nfilename = \"m.jar\"\nside = 1\n" + dl,
       "invalid type: integer `1`, expected a string"},
      {Doc::Meta, "name = \"M\"\nfilename = \"m.jar\"\noption = []\n" + dl,
       "invalid length 2, expected struct MetaOption with 3 elements"},  // defaulted fields pass
      {Doc::Meta, "name = \"M\"\nfilename = \"m.jar\"\noption = true\n" + dl,
       "invalid type: boolean `true`, expected struct MetaOption"},
      // Keys are read in document order, not the sorted order the TOML library keeps.
      {Doc::Meta, "name = 2\nfilename = 1\n" + dl, "invalid type: integer `2`, expected a string"},
  };
  // The document text goes into the failure message, so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(read_error(c.doc, c.text), c.error) << c.text;
}

TEST(PackFormats, RejectsBrokenTomlWithTheReadersMessage) {
  // The fixture is cut 14 characters after the start of "hash-format"; that key's length is 11, so
  // the cut falls a few characters past it.
  const std::string pack =
      fixture_text(std::filesystem::path(CORVIND_FIXTURES) / "packs/austere/pack.toml");
  // The cases are a truncated document, a key defined twice, a table defined twice, a dotted key
  // later replaced by a value, a raw non-ASCII byte in a string, an embedded NUL, and a lone "=".
  const std::string cases[] = {
      pack.substr(0, pack.find("hash-format") + 14),  // truncated inside a string
      "name = \"a\"\nname = \"b\"\n",                 // a key defined twice
      "[download]\nurl = \"a\"\n[download]\nhash = \"b\"\n",
      "download.url = \"a\"\ndownload = 5\n",
      "name = \"\xff\"\n",
      std::string("name = \"a\0b\"\n", 13),
      "=",
  };
  for (const auto& text : cases) {
    auto meta = parse_meta_toml(text);
    ASSERT_FALSE(meta) << text;
    // A located message shows the TOML library refused the text before any field check ran.
    EXPECT_NE(meta.error().find(" at line "), std::string::npos) << meta.error();
    EXPECT_EQ(meta.error().find("missing field"), std::string::npos) << meta.error();
  }
  // The prefix is fixed and does not depend on the index's real file name.
  EXPECT_EQ(index_toml_error("boom"), "index.toml: boom");
}

// Inputs that reached an assertion or undefined behaviour inside the TOML library;
// every build type must give the reader's error text for them.
TEST(PackFormats, HostileTomlGivesTheReadersError) {
  const std::string cases[] = {
      "[=",
      "[[=",
      "[#",
      "[=]\nname = \"a\"\n",
      "name = \"a\"\n[[=]]\n",
      "\xc8\xb9",                  // a non-ASCII letter where white space may stand
      "name = \"a\"\n\xc8\xb9\n",  // the same at the start of a later line
  };
  // "accepted" contains no " at line ", so an accepted document fails the check below with that
  // word shown.
  const auto error_of = [](const auto& r) { return r ? std::string("accepted") : r.error(); };
  for (const auto& text : cases) {
    for (const std::string& error :
         {error_of(parse_pack_toml(text)), error_of(parse_index_toml(text)),
          error_of(parse_meta_toml(text))}) {
      EXPECT_NE(error.find(" at line "), std::string::npos) << text << ": " << error;
      EXPECT_EQ(error.find("missing field"), std::string::npos) << text << ": " << error;
    }
  }
}

// Documents that failed a check inside the TOML library (an abort, or with
// NDEBUG an assumption: undefined behaviour). In every build type the library's
// check must end the reading with a refused document. CI also runs this in the
// release build.
TEST(PackFormats, AFailedCheckInsideTheTomlLibraryRefusesTheDocument) {
  // The first two documents must yield the bare text "invalid TOML document", with no location;
  // the third gets the library's ordinary located message.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"d=[}", "invalid TOML document"},
      {"n=0984-05-27t:", "invalid TOML document"},
      // Reaches no check of this copy of the library; kept for any that would.
      {"n=395@-05-27 \xef\xbb\xbf",
       "Error while parsing date: expected 4-digit year, saw '@' at line 1 column 6"},
  };
  // Each document goes through all three readers, since each one runs the TOML library first.
  const auto error_of = [](const auto& r) { return r ? std::string("accepted") : r.error(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(parse_pack_toml(c.text)), c.error);
    EXPECT_EQ(error_of(parse_index_toml(c.text)), c.error);
    EXPECT_EQ(error_of(parse_meta_toml(c.text)), c.error);
  }
}

TEST(PackFormats, ReadsEveryDocumentOfTheRealPack) {
  const auto root = std::filesystem::path(CORVIND_FIXTURES) / "packs/austere";
  auto pack = parse_pack_toml(fixture_text(root / "pack.toml"));
  ASSERT_TRUE(pack) << pack.error();
  EXPECT_EQ(pack->versions.at("minecraft"), "1.20.1");
  // The index is found through the name pack.toml gives, as resolve_pack does.
  auto index = parse_index_toml(fixture_text(root / pack->index.file));
  ASSERT_TRUE(index) << index.error();
  int metafiles = 0, curseforge = 0;
  for (const auto& f : index->files) {
    if (!f.metafile) continue;
    ++metafiles;
    auto meta = parse_meta_toml(fixture_text(root / f.file));
    ASSERT_TRUE(meta) << f.file << ": " << meta.error();
    // A metafile without a url must carry a CurseForge id, since resolve_meta_job refuses a
    // metafile that has neither.
    if (!meta->download.url) {
      ASSERT_TRUE(curseforge_file_id(*meta)) << f.file;
      ++curseforge;
    }
  }
  // 189 is the number of metafiles in this fixture's index.
  EXPECT_EQ(metafiles, 189);
  EXPECT_GT(curseforge, 0);
}

}  // namespace
}  // namespace corvind::pack
