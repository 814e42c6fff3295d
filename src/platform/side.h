// Inside of the platform layer: what each side (posix/, win32/) provides to the
// code that both share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvind::platform::side {

// What read_regular_file says of a FIFO, a device or a socket, in the words of
// the system's "Is a directory", which it gives for a folder.
inline constexpr const char* kNotARegularFile = "Not a regular file";

// Closes `h` unless it is kNoHandle, and sets it to kNoHandle.
void close_handle(NativeHandle& h);

// Asks the system for the running executable's file, every time it is called.
std::optional<std::filesystem::path> find_executable(std::string* error);

// Starts the desktop's opener for a link or a folder, given as the system's own
// text: xdg-open, or "rundll32" "url.dll,FileProtocolHandler". Its standard
// streams go nowhere, it is never waited for and its handles are closed at
// once. True when it started.
bool start_opener(const std::filesystem::path::string_type& target);

// start_detached, once the arguments are known to be passable.
bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& working_dir, const OutputFile& output,
                    std::string* error);

// ---- Shared by both sides (plain text work, tested on every system) ----

// The text the folder picker is asked to start at, from the initial folder as
// UTF-16 text: none when it is empty or not valid Unicode (an unpaired
// surrogate); otherwise the text with one leading "\\?\" removed: the shell's
// item parser is given a folder in its plain form.
std::optional<std::wstring> picker_start(std::wstring_view initial);

}  // namespace corvind::platform::side
