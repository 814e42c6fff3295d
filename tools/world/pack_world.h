// The pack and events services of the stand-in world: the default pack under
// "/pack/" on the asset service, event packs (by the address of their pack.toml
// or by an explicit file map), mod files at their CurseForge addresses, and the
// events service's "/v1/redeem" with answers chosen per code or scripted.
//
// Pack files are served at the percent-encoded path a client builds from their
// names (each "/"-separated piece encoded, A-Z a-z 0-9 - . _ ~ kept), since the
// world matches request paths without decoding them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records.h"
#include "core/result.h"
#include "world/world.h"

namespace corvind::world {

// Pack-file name -> bytes.
using PackFiles = std::map<std::string, std::string>;

// Every regular file below `folder`, named by its "/"-separated relative path.
Result<PackFiles> read_pack_folder(const std::filesystem::path& folder);

// The request path of pack file `name` under `prefix` (which ends in "/").
std::string pack_file_path(const std::string& prefix, std::string_view name);

// Serves each file at pack_file_path(prefix, name).
void serve_pack_files(World& world, const PackFiles& files, const std::string& prefix = "/pack/");
Status serve_pack(World& world, const std::filesystem::path& folder,
                  const std::string& prefix = "/pack/");

// Serves each file at a path unrelated to its name ("{prefix}{n}-{last piece}")
// and returns the event file map: name -> absolute URL.
std::unordered_map<std::string, std::string> serve_file_map(
    World& world, const PackFiles& files, const std::string& prefix = "/event-files/");

// A mod file on the CurseForge file service: "/curseforge/files/{id/1000}/{id%1000}/{name}".
std::string curseforge_path(std::int64_t file_id, std::string_view filename);
void serve_curseforge_file(World& world, std::int64_t file_id, std::string_view filename,
                           std::string bytes);

// One file of a pack built in memory.
struct PackFile {
  std::string name;
  std::string body;
  bool metafile = false;
  bool preserve = false;
  std::optional<std::string> hash_format;  // the entry's own; its digest is real for sha*
};

inline constexpr std::string_view kPackVersions = "minecraft = \"1.20.1\"\nfabric = \"0.16.13\"\n";

// The files plus an index.toml (sha256, real digests) and a pack.toml naming it
// with its real digest; `versions` is the body of the [versions] table.
PackFiles build_pack(const std::vector<PackFile>& files, std::string_view versions = kPackVersions);

// A pack of one config file and one optional mod, "mods/<mod>.jar" (off by
// default, described "opcional"), for tests of the optional-mod list.
PackFiles pack_with_optional(const std::string& mod);

// A pack of a dozen optional mods with names and descriptions, "mods/NN-*.jar",
// every other one on by default: more rows than the options overlay shows at once.
PackFiles pack_with_a_dozen_optionals();

// A metafile text: name, filename, optional side, a download table (url or a
// CurseForge file id in "update"), optional option table.
struct MetaFile {
  std::string name;
  std::string filename;
  std::optional<std::string> side;
  std::optional<std::string> url;
  std::optional<std::int64_t> curseforge_id;
  std::string hash_format = "sha1";
  std::string hash = "2a5b1cdd7dacaba4012c0a3d116d726302f62dca";
  std::optional<bool> optional;  // the option table's "optional"; none: no table
  bool default_on = false;
  std::optional<std::string> description;
};
std::string metafile_toml(const MetaFile& meta);

// The events service. The path is the events endpoint's "/v1/redeem".
std::string redeem_path();
// The JSON the service sends for an event (every field, null where absent).
std::string event_json(const Event& event);
Reply event_reply(const Event& event);
// POST /v1/redeem: the reply kept for the posted code, 404 for any other code.
// Scripted replies (World::script on redeem_path()) come first.
void serve_redeem(World& world, std::map<std::string, Reply> by_code);

}  // namespace corvind::world
