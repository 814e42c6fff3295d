// The cache files of install_game (version document, Fabric profile, asset index).
#pragma once

#include <filesystem>
#include <optional>

#include "net/http.h"

namespace corvind::game {

// The cached document when the file reads whole, is valid UTF-8 and parses.
std::optional<net::Json> read_json_cache(const std::filesystem::path& cache);

}  // namespace corvind::game
