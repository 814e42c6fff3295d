// What the stand-in asks of its own system, one side per system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corvind::stand_in {

// The file that `handle` (a Win32 handle value, a POSIX descriptor) is open
// on in this process; none when it is not open or not on a file.
std::optional<std::filesystem::path> file_of_handle(std::int64_t handle);

// Whether a console window belongs to this process (never on POSIX).
bool has_console_window();

// The whole command line as the system handed it over, as UTF-8; empty on
// POSIX, which hands over separate arguments only.
std::string command_line();

}  // namespace corvind::stand_in
