/*
 * Turns pack files into what the World serves. Names are percent-encoded piece by piece into URL
 * paths. index.toml and pack.toml are generated with real digests of the given bodies, and
 * metafile documents are written from MetaFile fields. A redeem route answers a posted JSON code
 * with a stored Reply. build_pack must see final bodies, because the index hashes each body and
 * pack.toml hashes the index.
 */
#include "world/pack_world.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/text.h"
#include "net/digest.h"

namespace corvind::world {

namespace {

std::string encode_piece(std::string_view piece) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : piece) {
    const auto b = static_cast<unsigned char>(c);
    // Only unreserved URL characters pass through. Every other byte, each byte of a multi-byte
    // UTF-8 character included, becomes %XX in upper-case hex; a space becomes %20.
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

std::string encode_name(std::string_view name) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const auto slash = name.find('/', start);
    // Slashes stay as separators and only the pieces between them are encoded, so "mods/a b.jar"
    // becomes "mods/a%20b.jar".
    out +=
        encode_piece(name.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

std::string toml_string(std::string_view s) {
  // Basic strings; only what TOML requires is escaped.
  std::string out = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out +=
          format("\\u{}{}{}{}", '0', '0', "0123456789ABCDEF"[b >> 4], "0123456789ABCDEF"[b & 15]);
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string digest_for(const std::optional<std::string>& format, std::string_view body) {
  // An absent format means sha256, the index's declared default. A format this function cannot
  // compute gets a placeholder hash.
  const std::string f = format.value_or("sha256");
  if (f == "sha1") return net::hex_digest(net::HashKind::Sha1, body);
  if (f == "sha512") return net::hex_digest(net::HashKind::Sha512, body);
  if (f == "sha256") return net::hex_digest(net::HashKind::Sha256, body);
  return "not-checked";
}

nlohmann::ordered_json optional_json(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

Result<PackFiles> read_pack_folder(const std::filesystem::path& folder) {
  return read_folder(folder);
}

std::string pack_file_path(const std::string& prefix, std::string_view name) {
  return prefix + encode_name(name);
}

void serve_pack_files(World& world, const PackFiles& files, const std::string& prefix) {
  for (const auto& [name, body] : files) world.file(pack_file_path(prefix, name), body);
}

Status serve_pack(World& world, const std::filesystem::path& folder, const std::string& prefix) {
  auto files = read_pack_folder(folder);
  if (!files) return fail(files.error());
  serve_pack_files(world, *files, prefix);
  return {};
}

std::unordered_map<std::string, std::string> serve_file_map(World& world, const PackFiles& files,
                                                            const std::string& prefix) {
  std::unordered_map<std::string, std::string> map;
  // The running number keeps served paths unique when last names repeat: a/x.jar and b/x.jar
  // become prefix1-x.jar and prefix2-x.jar. The map gives each original name its full URL.
  int n = 0;
  for (const auto& [name, body] : files) {
    const auto slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string path = format("{}{}-{}", prefix, ++n, encode_piece(last));
    world.file(path, body);
    map[name] = world.url(path);
  }
  return map;
}

std::string curseforge_path(std::int64_t file_id, std::string_view filename) {
  // The id is split by 1000 without padding, so 6100005 gives /curseforge/files/6100/5/<name>.
  return format("/curseforge/files/{}/{}/{}", file_id / 1000, file_id % 1000,
                encode_name(filename));
}

void serve_curseforge_file(World& world, std::int64_t file_id, std::string_view filename,
                           std::string bytes) {
  world.file(curseforge_path(file_id, filename), std::move(bytes));
}

PackFiles build_pack(const std::vector<PackFile>& files, std::string_view versions) {
  PackFiles out;
  // The index is built as text first, so that pack.toml can carry its SHA-256. The index declares
  // sha256, so per-file hash-format lines appear only for files that set one.
  std::string index = "hash-format = \"sha256\"\n";
  for (const auto& f : files) {
    index += "\n[[files]]\nfile = " + toml_string(f.name) + "\n";
    index += "hash = " + toml_string(digest_for(f.hash_format, f.body)) + "\n";
    if (f.hash_format) index += "hash-format = " + toml_string(*f.hash_format) + "\n";
    if (f.metafile) index += "metafile = true\n";
    if (f.preserve) index += "preserve = true\n";
    out[f.name] = f.body;
  }
  // An empty pack still gets a files key, written as an empty array.
  if (files.empty()) index += "files = []\n";
  // versions is appended raw after the [versions] header, so it must already be TOML lines.
  out["pack.toml"] = format(
      "name = \"Stand-in\"\npack-format = \"packwiz:1.1.0\"\n\n[index]\nfile = \"index.toml\"\n"
      "hash-format = \"sha256\"\nhash = \"{}\"\n\n[versions]\n{}",
      net::hex_digest(net::HashKind::Sha256, index), versions);
  out["index.toml"] = std::move(index);
  return out;
}

std::string metafile_toml(const MetaFile& m) {
  std::string t =
      "name = " + toml_string(m.name) + "\nfilename = " + toml_string(m.filename) + "\n";
  if (m.side) t += "side = " + toml_string(*m.side) + "\n";
  t += "\n[download]\n";
  if (m.url) t += "url = " + toml_string(*m.url) + "\n";
  t += "hash-format = " + toml_string(m.hash_format) + "\nhash = " + toml_string(m.hash) + "\n";
  if (m.curseforge_id)
    t += format("\n[update]\n[update.curseforge]\nfile-id = {}\nproject-id = 457570\n",
                *m.curseforge_id);
  // The option table appears whenever optional is set, even to false, and then default is always
  // written.
  if (m.optional) {
    t += format("\n[option]\noptional = {}\ndefault = {}\n", *m.optional, m.default_on);
    if (m.description) t += "description = " + toml_string(*m.description) + "\n";
  }
  return t;
}

PackFiles pack_with_optional(const std::string& mod) {
  return build_pack({{"config/c.txt", "c"},
                     {"mods/" + mod + ".pw.toml",
                      metafile_toml({.name = mod,
                                     .filename = mod + ".jar",
                                     .url = "u",
                                     .optional = true,
                                     .description = "opcional"}),
                      true}});
}

PackFiles pack_with_a_dozen_optionals() {
  static const char* const names[] = {
      "Minimapa", "Sombras suaves",      "Texturas HD",      "Música ambiental",
      "Zoom",     "Inventario ordenado", "Brillo dinámico",  "Indicador de daño",
      "Nubes 3D", "Libro de recetas",    "Partículas extra", "Sonido de pasos"};
  std::vector<PackFile> files{{"config/c.txt", "c"}};
  int n = 0;
  for (const char* name : names) {
    ++n;
    // n runs from 1 to 12 and is written as two digits, giving 01-mod.jar to 12-mod.jar. Those two
    // digits name the metafile, for example mods/01.pw.toml. Odd n start enabled, six of twelve.
    const std::string file = format("{}{}-mod.jar", n / 10, n % 10);
    files.push_back({"mods/" + file.substr(0, 2) + ".pw.toml",
                     metafile_toml({.name = name,
                                    .filename = file,
                                    .url = "u",
                                    .optional = true,
                                    .default_on = n % 2 == 1,
                                    .description = format("{}: opcional, para el cliente", name)}),
                     true});
  }
  return build_pack(files);
}

std::string redeem_path() {
  return "/events/v1/redeem";
}

std::string event_json(const Event& e) {
  nlohmann::ordered_json files = nlohmann::ordered_json::object();
  for (const auto& [name, url] : e.pack.files) files[name] = url;
  const nlohmann::ordered_json j = {
      {"id", e.id},
      {"name", e.name},
      {"image", optional_json(e.image)},
      {"url", optional_json(e.url)},
      {"ram_mb", e.ram_mb ? nlohmann::ordered_json(*e.ram_mb) : nlohmann::ordered_json(nullptr)},
      {"server", optional_json(e.server)},
      {"pack", {{"url", optional_json(e.pack.url)}, {"files", files}}},
  };
  // The output is compact with non-ASCII kept as is. The replace handler substitutes invalid UTF-8
  // instead of throwing.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Reply event_reply(const Event& event) {
  return json_reply(200, event_json(event));
}

void serve_redeem(World& world, std::map<std::string, Reply> by_code) {
  world.route("POST", redeem_path(), [by_code = std::move(by_code)](const Request& req) {
    // Without exceptions, bad JSON parses to a discarded value that fails is_object. Malformed
    // bodies therefore get the same 400 as bodies lacking a string code.
    const auto body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object() || !body.contains("code") || !body["code"].is_string())
      return text_reply(400, "{\"error\":\"bad request\"}", "application/json");
    const auto found = by_code.find(body["code"].get<std::string>());
    if (found == by_code.end())
      return text_reply(404, "{\"error\":\"unknown code\"}", "application/json");
    // Every matching code returns a copy of the Reply held in the lambda's own map.
    return found->second;
  });
}

}  // namespace corvind::world
