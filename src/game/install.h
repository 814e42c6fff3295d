// Installs one Minecraft version with one Fabric loader version, its libraries,
// client jar, assets and Java runtime under the install root, and hands back
// what the command line needs. Called by the play run on its own thread.
//
// Layout under the install root:
//   versions/<mc>/<mc>.json            vanilla version document (cache)
//   versions/fabric-<mc>-<loader>.json Fabric profile (cache)
//   versions/<mc>/<mc>.jar             client jar
//   libraries/...                      Fabric and vanilla libraries
//   assets/indexes/<id>.json           asset index (cache)
//   assets/objects/<h[0..2]>/<h>       asset objects
//   runtime/<component>/...            Java runtime
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/shared_state.h"
#include "net/download.h"
#include "net/http.h"

namespace corvind::game {

struct GameInstall {
  std::filesystem::path java;                    // runtime/<component>/bin/javaw.exe
  std::vector<std::filesystem::path> classpath;  // Fabric libraries, vanilla libraries, client jar
  net::Json vanilla;                             // the vanilla version document
  net::Json fabric;                              // the Fabric loader profile
};

// Every download goes into one batch; files already present are not fetched
// or verified again. Status texts go through `status`; the batch calls it from
// its worker threads, so it must be thread-safe (StatusSink is).
Result<GameInstall> install_game(const std::filesystem::path& install_root, const std::string& mc,
                                 const std::string& loader, const StatusFn& status);

// The cache file when it reads whole, is valid UTF-8 and parses; otherwise the
// document fetched from `url`, written compactly (keys in byte order) to the
// cache file before it is returned. There is no expiry.
Result<net::Json> fetch_json_cached(const std::string& url, const std::filesystem::path& cache);

// Appends a SHA-1 job: the digest when `sha1` is a JSON string, the size when
// `size` is a non-negative JSON integer.
void push_download(std::vector<net::DownloadJob>& jobs, std::string url,
                   std::filesystem::path destination, const net::Json& sha1, const net::Json& size);

// The batch's progress: "Descargando Minecraft ({}/{})" and done / total.
net::ProgressFn minecraft_progress(const StatusFn& status);

}  // namespace corvind::game
