// Stand-in for the install-folder choice until its own branch lands; the same
// declarations, to be removed when the real ones are merged.
#pragma once

#include <filesystem>
#include <optional>

#include "core/settings.h"

namespace corvind::ui {

std::optional<std::filesystem::path> pick_install_dir(const std::filesystem::path& initial);
void install_dir_row(float gap, float button_width, float height, bool busy, float s,
                     const std::filesystem::path& folder, Settings& settings);

}  // namespace corvind::ui
