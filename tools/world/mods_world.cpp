/*
 * Builds a mod pack for play runs from the austere fixture pack. Each client-side metafile gets a
 * generated jar, served by the World, and the metafile's address and hash are rewritten to match
 * that jar. Generated metafiles and a preserved options file are then added. One Jars counter and
 * one game_files map are shared by every add_mod call, so the order of the calls decides which
 * bytes each jar gets. build_pack then derives index.toml and pack.toml from the finished list,
 * and everything is served under shape.prefix.
 */
#include "world/mods_world.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include "auth/offline.h"
#include "core/text.h"
#include "net/digest.h"

namespace corvind::world {

namespace {

// Where the line that starts with `start` begins, or npos.
std::size_t line_with(const std::string& toml, const std::string& start) {
  if (toml.starts_with(start)) return 0;
  const std::size_t at = toml.find('\n' + start);
  // The match at offset 0 has no newline before it, so it is tested separately. Elsewhere the
  // newline is part of the search, so only line starts match, and the result steps past it.
  return at == std::string::npos ? at : at + 1;
}

// The value of the first `key = "..."` line, as the metafiles write them.
std::optional<std::string> value_of(const std::string& toml, std::string_view key) {
  const std::string start = std::string(key) + " = \"";
  const std::size_t at = line_with(toml, start);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + start.size();
  return toml.substr(begin, toml.find('"', begin) - begin);
}

std::optional<std::int64_t> integer_of(const std::string& toml, std::string_view key) {
  const std::string start = std::string(key) + " = ";
  const std::size_t at = line_with(toml, start);
  if (at == std::string::npos) return std::nullopt;
  // stoll stops at the first non-digit, so the newline and the rest of the document after the
  // number are ignored.
  return std::stoll(toml.substr(at + start.size()));
}

// Replaces the value of the first `key = "..."` line.
void set_value(std::string& toml, std::string_view key, const std::string& value) {
  const std::string start = std::string(key) + " = \"";
  const std::size_t at = line_with(toml, start);
  if (at == std::string::npos) return;
  const std::size_t begin = at + start.size();
  toml.replace(begin, toml.find('"', begin) - begin, value);
}

std::string md5_hex(std::string_view bytes) {
  const auto digest = auth::md5(bytes);
  return net::hex_encode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string digest_of(const std::string& format, std::string_view bytes) {
  if (format == "sha1") return net::hex_digest(net::HashKind::Sha1, bytes);
  if (format == "sha512") return net::hex_digest(net::HashKind::Sha512, bytes);
  if (format == "sha256") return net::hex_digest(net::HashKind::Sha256, bytes);
  return md5_hex(bytes);
}

// The generated jars of one pack, each distinct, sizes drawn from the shape.
struct Jars {
  const ModPackShape& shape;
  std::uint64_t next = 0;

  std::shared_ptr<const std::string> make() {
    // Each make advances next by two. The first value seeds 8 bytes, read as a big-endian number,
    // that pick the size. The second seeds the content, so every jar's content seed differs.
    const auto draw = generated_bytes(8, shape.seed * 7919 + next++);
    std::uint64_t r = 0;
    for (unsigned char c : *draw) r = r << 8 | c;
    // The size falls in [min_jar, max_jar]. With the defaults 256 and 2048, r % 1793 adds 0 to
    // 1792 to 256.
    const std::size_t size = shape.min_jar + r % (shape.max_jar - shape.min_jar + 1);
    return generated_bytes(size, shape.seed * 1'000'003 + next++);
  }
};

// Points a metafile's download at the world and makes its digest real for
// `jar`; returns none for a metafile that names no file for the client.
std::optional<std::string> rewrite_metafile(World& world, std::string toml,
                                            const std::shared_ptr<const std::string>& jar) {
  const auto side = value_of(toml, "side");
  const auto filename = value_of(toml, "filename");
  const auto hash_format = value_of(toml, "hash-format");
  // side is an optional, so the comparison is false when no side line exists. Metafiles without a
  // side therefore still count as client ones.
  if (!filename || !hash_format || side == "server") return std::nullopt;
  // A file-id without a url line takes the id-based branch: the jar is served at the id-derived
  // address and the document is not touched. Otherwise the jar goes under /modrinth/data/<mod-id>/
  // or /downloads/, and any url line is pointed there.
  if (const auto file_id = integer_of(toml, "file-id"); file_id && !value_of(toml, "url")) {
    world.file(curseforge_path(*file_id, *filename), jar);
  } else {
    std::string path = "/downloads/";
    if (const auto mod_id = value_of(toml, "mod-id")) path = format("/modrinth/data/{}/", *mod_id);
    const std::string served = pack_file_path(path, *filename);
    world.file(served, jar);
    set_value(toml, "url", world.url(served));
  }
  set_value(toml, "hash", digest_of(*hash_format, *jar));
  return toml;
}

std::string generated_metafile(std::size_t i, const std::string& filename, bool curseforge,
                               bool optional, bool default_on) {
  std::string t = format("name = \"Generated Mod {}\"\nfilename = \"{}\"\nside = \"{}\"\n\n", i,
                         filename, i % 3 ? "both" : "client");
  if (curseforge) {
    t += "[download]\nhash-format = \"sha1\"\nhash = \"\"\nmode = \"metadata:curseforge\"\n\n";
    t += format("[update]\n[update.curseforge]\nfile-id = {}\nproject-id = {}\n", 6'100'000 + i,
                900'000 + i);
  } else {
    t += "[download]\nurl = \"\"\nhash-format = \"sha512\"\nhash = \"\"\n\n";
    t += format("[update]\n[update.modrinth]\nmod-id = \"gen{}\"\nversion = \"v{}\"\n", i, i);
  }
  if (optional)
    t += format("\n[option]\noptional = true\ndefault = {}\ndescription = \"Mod opcional {}\"\n",
                default_on, i);
  return t;
}

}  // namespace

ModPackShape realistic_mod_pack() {
  ModPackShape shape;
  shape.min_jar = 16 * 1024;
  shape.max_jar = 1024 * 1024;
  return shape;
}

Result<ServedModPack> serve_mod_pack(World& world, const ModPackShape& shape) {
  auto austere = read_pack_folder(std::filesystem::path(CORVIND_FIXTURES) / "packs" / "austere");
  if (!austere) return fail(austere.error());

  ServedModPack served;
  Jars jars{shape};
  std::vector<PackFile> files;
  // off marks optional mods that are off by default. Their jar is still served and hashed, but it
  // stays out of game_files, which holds only what a sync with no choices installs.
  const auto add_mod = [&](const std::string& metafile_name, std::string toml, bool off) {
    const std::string folder = metafile_name.substr(0, metafile_name.rfind('/') + 1);
    const std::string path = folder + value_of(toml, "filename").value_or("");
    // Two metafiles may name one file (a mod listed from two sources): one jar.
    const auto same = served.game_files.find(path);
    // Reusing the jar from game_files gives both metafiles the same bytes and hash. An
    // off-by-default jar is never in game_files, so a duplicate of one gets fresh bytes.
    auto jar = same != served.game_files.end() ? same->second : jars.make();
    auto rewritten = rewrite_metafile(world, toml, jar);
    if (rewritten) {
      ++served.mods;
      if (toml.contains("\n[option]\n")) served.optional.push_back(path);
      if (off)
        served.optional_off.push_back(path);
      else
        served.game_files[path] = jar;
    }
    files.push_back({metafile_name, rewritten.value_or(std::move(toml)), true});
  };

  for (auto& [name, body] : *austere) {
    if (name == "pack.toml" || name == "index.toml") continue;
    if (name.ends_with(".pw.toml")) {
      add_mod(name, body, false);
    } else {
      served.game_files[name] = std::make_shared<const std::string>(body);
      files.push_back({name, body});
    }
  }
  for (std::size_t i = 0; i < shape.extra_mods; ++i) {
    // With the default 26 extra mods, i = 1, 5, 9, 13, 17, 21, 25 are optional (7 in all). Of
    // those, i % 8 == 1 turns on 1, 9, 17 and 25, which leaves 5, 13 and 21 off by default.
    const bool optional = i % 4 == 1;
    const bool default_on = optional && i % 8 == 1;
    const std::string filename = format("generated-mod-{}-1.{}.0+mc1.20.1.jar", i, i % 5);
    add_mod(format("mods/generated-{}.pw.toml", i),
            generated_metafile(i, filename, i % 2 == 1, optional, default_on),
            optional && !default_on);
  }
  served.preserved = "options.txt";
  const std::string options = "lang:es_es\nguiScale:2\n";
  served.game_files[served.preserved] = std::make_shared<const std::string>(options);
  files.push_back({served.preserved, options, false, true});

  served.files = build_pack(files);
  serve_pack_files(world, served.files, shape.prefix);
  // The sum runs last, so it covers austere's plain files, every installed jar and options.txt.
  // Jars shared by two metafiles sit at one path and are counted once.
  for (const auto& [path, bytes] : served.game_files) served.bytes += bytes->size();
  return served;
}

}  // namespace corvind::world
