// Reading a whole file without exceptions.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvind {

// The file's bytes, or the system's description of why it cannot be read
// (absent, a folder, no permission...).
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace corvind
