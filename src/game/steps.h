// The steps of install_game that turn documents into download jobs. Each step
// appends to one Batch and returns the first refusal as its text; none of them
// touches the network or the file system, so they are tested on plain JSON.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/result.h"
#include "net/download.h"
#include "net/http.h"

namespace corvind::game {

struct Batch {
  std::vector<net::DownloadJob> jobs;            // in the order they are made
  std::vector<std::filesystem::path> classpath;  // in class path order
  // Runtime files the manifest marks executable; given the execute bit after
  // the batch (the download writes plain files).
  std::vector<std::filesystem::path> executables;
};

// Library names (group:artifact) that the Fabric profile brings and that
// replace the vanilla document's own version of the same library.
using PrecedenceKeys = std::set<std::string>;

// The profile's "libraries", from Maven coordinates. `maven_root` serves
// entries without a "url" of their own.
Status add_fabric_libraries(const std::filesystem::path& install_root, const net::Json& profile,
                            const std::string& maven_root, PrecedenceKeys& keys, Batch& batch);

// The vanilla document's "libraries" that Windows needs and Fabric does not replace.
Status add_vanilla_libraries(const std::filesystem::path& install_root, const net::Json& vanilla,
                             const PrecedenceKeys& keys, Batch& batch);

// versions/<mc>/<mc>.jar, made even when the document names no client.
Status add_client_jar(const std::filesystem::path& install_root, const std::string& mc,
                      const net::Json& vanilla, Batch& batch);

// One job per member of the index's "objects", in byte order of the names.
Status add_asset_objects(const std::filesystem::path& install_root, const net::Json& index,
                         const std::string& asset_host, Batch& batch);

// "javaVersion"."component", else "java-runtime-delta".
std::string runtime_component(const net::Json& vanilla);

// The manifest address of `component` for 64-bit Windows in the runtime list.
Result<std::string> runtime_manifest_url(const net::Json& runtime_list,
                                         const std::string& component);

// The manifest's plain files under `runtime_dir`; directories and links make nothing.
Status add_runtime_files(const std::filesystem::path& runtime_dir, const net::Json& manifest,
                         Batch& batch);

}  // namespace corvind::game
