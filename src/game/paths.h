// Paths built from downloaded documents (library paths, Fabric names, asset
// hashes, runtime member names, version ids) must name a file inside the
// folder they are joined to, whatever the server sends.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace corvind::game {

// `folder` joined with `relative`, where both "/" and "\" separate components
// on every system. Refused with "Ruta no válida: {}" (the relative text) by the
// rules of core/inside_path.h: empty or only ".", absolute, a drive or root
// prefix, a ".." component, a control character, or a component Windows would
// read otherwise; any of these could put a file outside `folder` or on it.
Result<std::filesystem::path> join_inside(const std::filesystem::path& folder,
                                          std::string_view relative);

// An asset object's name: exactly 40 hexadecimal digits (a SHA-1).
bool is_asset_hash(std::string_view hash);

}  // namespace corvind::game
