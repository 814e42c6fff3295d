// The game-installation services of the stand-in world: Mojang's version
// manifest, version documents and Java runtime list from the shared fixtures
// (every address rewritten to the world), a Fabric loader profile and Maven,
// and generated files with real SHA-1 digests behind all of them: libraries,
// the client jar, an asset index with its objects, and one runtime manifest
// whose bin/java.exe and bin/javaw.exe are the stand-in Java program.
//
// Tests replace a document for one request with World::script on the paths of
// `ServedGame`; the digests of the generated files are in `ServedGame::files`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "net/http.h"
#include "world/world.h"

namespace corvind::world {

struct GameShape {
  std::string mc = "1.20.1";  // one of the fixtures' version documents
  std::string loader = "0.15.11";
  std::size_t assets = 40;          // names in the asset index; about 1 in 40 shares a hash
  std::size_t extra_libraries = 0;  // generated vanilla libraries besides the fixture's
  std::size_t runtime_files = 12;   // plain runtime files, the two launchers included
  std::size_t min_size = 16;        // bytes of each generated file (launchers aside)
  std::size_t max_size = 512;
  std::size_t max_asset_size = 512;  // assets draw from min_size..max_asset_size
  std::uint64_t seed = 1;
};

// A game of realistic shape: about 4,000 asset objects, 100 libraries, 300 runtime files.
GameShape realistic_game();

struct GameFile {
  std::string path;  // on the world
  std::string sha1;
  std::uint64_t size = 0;
};

struct ServedGame {
  std::string mc;      // the Minecraft version served
  std::string loader;  // the Fabric loader version served
  // Paths on the world of the documents the installation fetches.
  std::string manifest_path;
  std::string version_path;
  std::string profile_path;
  std::string asset_index_path;
  std::string runtime_list_path;
  std::string runtime_manifest_path;
  std::string component;  // the runtime component the version document names
  // The documents as served.
  net::Json version;
  net::Json profile;
  net::Json asset_index;
  net::Json runtime_manifest;
  // Every generated file, one entry per path.
  std::vector<GameFile> files;
};

// Serves the game on `world`. An error names the fixture or the stand-in Java
// program that could not be read.
Result<ServedGame> serve_game(World& world, const GameShape& shape = {});

}  // namespace corvind::world
