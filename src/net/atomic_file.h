// Whole-file writes that a reader never sees half done: the bytes go to the
// destination's name with ".part" appended, then replace the destination in one
// rename. A failure after the ".part" file was opened leaves it behind.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace corvind::net {

// Error texts: the system's description (folders), "{}: {}" with the ".part"
// path (open, write), "{}: {}" with the destination (rename).
Status write_atomic(const std::filesystem::path& path, std::string_view bytes);

// The same, forcing the data to disk before the rename: for files whose loss
// would cost the user (settings, pack state, the new executable).
Status write_atomic_durable(const std::filesystem::path& path, std::string_view bytes);

std::filesystem::path part_path(const std::filesystem::path& path);

}  // namespace corvind::net
