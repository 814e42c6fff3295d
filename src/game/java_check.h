// Proves that an installed Java runtime starts before the game's command line
// is built. Runs on the play thread and blocks it until the child has ended.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace corvind::game {

// `javaw` is the windowed launcher ("...\bin\javaw.exe"); its console sibling
// "java.exe" is run once with "-version", without a window. The error texts
// tell the player to delete the runtime folder or show Java's own first line.
Status check_java(const std::filesystem::path& javaw);

}  // namespace corvind::game
