// Whole-file writes that a reader never sees half done: the bytes go to the
// destination's name with ".part" appended, then replace the destination in one
// rename. A failure after the ".part" file was opened leaves it behind.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace corvind {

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

// The same write in pieces, for bodies streamed to disk instead of held whole:
// `open_part` creates the folders and opens the ".part" file, `append` adds
// bytes, `commit` closes it and renames it over the destination. The error
// texts are those of `write_atomic`. Destroying an uncommitted PartFile closes
// the ".part" file and leaves it behind; `discard` removes it.
struct PartFile {
  std::filesystem::path path;       // the destination
  std::filesystem::path temporary;  // the ".part" file
  WriteOptions options;
  std::FILE* file = nullptr;  // open while the file is being filled

  PartFile() = default;
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&& other) noexcept;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile();
};

Result<PartFile> open_part(const std::filesystem::path& path, WriteOptions options = {});
Status append(PartFile& part, std::string_view bytes);
Status commit(PartFile& part);
void discard(PartFile& part);

}  // namespace corvind
