// Inside of the platform layer: what each side (posix/, win32/) provides to the
// code that both share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace corvind::platform::side {

// Closes `h` unless it is kNoHandle, and sets it to kNoHandle.
void close_handle(NativeHandle& h);

// Asks the system for the running executable's file, every time it is called.
std::optional<std::filesystem::path> find_executable(std::string* error);

}  // namespace corvind::platform::side
