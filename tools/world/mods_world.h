// A generated mod pack of realistic shape for play runs: the real austere
// pack's metafiles (their names, file names, sides, update sources and
// digest formats kept) with every download pointed at this world and every
// digest made real for a generated jar the world serves, its config files as
// they are, about two dozen further generated mods (some optional), and one
// preserved file. About 200 mods in all.
//
// Modrinth-shaped metafiles (sha512) get a "url" under "/modrinth/"; CurseForge
// ones (sha1, no url) are served at their CurseForge file addresses; the few
// md5 ones keep that format, which the launcher does not check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "world/pack_world.h"
#include "world/world.h"

namespace corvind::world {

struct ModPackShape {
  std::size_t extra_mods = 26;  // generated metafiles beside austere's 189
  std::size_t min_jar = 256;    // bytes of each jar
  std::size_t max_jar = 2048;
  std::uint64_t seed = 7;
  std::string prefix = "/pack/";  // where pack.toml is served; "/pack/" is the default pack
};

// Jars of 16 KiB to 1 MiB, about 100 MiB in all.
ModPackShape realistic_mod_pack();

struct ServedModPack {
  PackFiles files;  // the pack's documents and plain files, by name, as served
  // What a synchronisation with no choices made puts in the game folder:
  // path -> bytes.
  std::map<std::string, std::shared_ptr<const std::string>> game_files;
  std::vector<std::string> optional;      // paths of the optional entries
  std::vector<std::string> optional_off;  // of those, the ones off by default
  std::string preserved;                  // the path of the preserved file
  std::size_t mods = 0;                   // metafiles that name a file for the client
  std::uint64_t bytes = 0;                // of every file in game_files
};

// Serves the pack under `shape.prefix`. An error names the fixture that could
// not be read.
Result<ServedModPack> serve_mod_pack(World& world, const ModPackShape& shape = {});

}  // namespace corvind::world
