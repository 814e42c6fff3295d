// Reading a whole file without exceptions.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvind {

// The file's bytes, or the system's description of why it cannot be read
// (absent, a folder, no permission...). What is not a regular file once a link
// is followed (a folder, a FIFO, a device) is refused without being waited on
// (platform::read_regular_file).
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace corvind
