// Whole-file writes that a reader never sees half done: the bytes go to the
// destination's name with ".part" appended, then replace the destination in one
// rename. A failure after the ".part" file was opened leaves it behind.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace corvind::net {

struct WriteOptions {
  // Force the data to disk before the rename: for files whose loss would cost
  // the user (settings, pack state, the new executable). Downloads skip it.
  bool durable = false;
  // Create the file readable by its owner only (POSIX mode 0600): it holds tokens.
  bool owner_only = false;
};

// Error texts: the system's description (folders), "{}: {}" with the ".part"
// path (open, write), "{}: {}" with the destination (rename).
Status write_atomic(const std::filesystem::path& path, std::string_view bytes,
                    WriteOptions options = {});

std::filesystem::path part_path(const std::filesystem::path& path);

}  // namespace corvind::net
