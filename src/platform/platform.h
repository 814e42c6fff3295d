// What the launcher needs of the operating system, with a POSIX side (posix/)
// and a Win32 side (win32/). Text is UTF-8 everywhere; paths are std::filesystem.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvind::platform {

// An environment variable as UTF-8; none when unset.
std::optional<std::string> env_var(const std::string& name);

struct Captured {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program to its end with no console window, capturing both outputs.
// An error is the system's description of why it could not be started.
std::optional<Captured> run_capture(const std::filesystem::path& program,
                                    const std::vector<std::string>& args, std::string* error);

}  // namespace corvind::platform
