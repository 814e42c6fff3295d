// The install-folder choice: the system's folder picker turned into a folder of
// the launcher's own, used by "Jugar" when no folder is set and by the row of
// "Cambiar" and "Abrir" in the options overlay.
//
// GUI thread only, inside a frame for the row. The picker blocks that thread
// until the player closes it, so the window is not repainted meanwhile; jobs go
// on and their results are taken by the next frame. Nothing here moves or
// deletes a file: the next play run installs into the new folder. No failure is
// reported: a picker that fails counts as cancelled, and "Abrir" that cannot
// create or open its folder leaves the window as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace corvind::ui {

inline constexpr std::string_view kInstallDirTitle = "Carpeta donde instalar Corvind";
inline constexpr std::string_view kInstallDirName = "Corvind";

// What the choice asks of the desktop; tests replace both so that no dialog
// shows and nothing opens. Unset members take the platform's.
struct FolderHooks {
  // platform::pick_folder: (title, initial folder) -> the chosen folder, or none.
  std::function<std::optional<std::filesystem::path>(const std::string& title,
                                                     const std::filesystem::path& initial)>
      pick_folder;
  // platform::open_folder; its outcome is not looked at.
  std::function<bool(const std::filesystem::path& folder)> open_folder;
};

// The install folder for a folder the player picked: the folder itself when
// its last component is exactly "Corvind" (letter case counts), else the folder
// joined with "Corvind"; a root without a last component ("/", "C:\") gets it
// too. "/" and "\" both separate components and the joint takes the separator
// the text already uses, so the rule reads the same for either system's paths.
std::filesystem::path install_dir_for(const std::filesystem::path& chosen);

// Shows the picker at `initial` (may be empty) and gives install_dir_for of the
// chosen folder; none when the picker was cancelled or failed.
std::optional<std::filesystem::path> pick_install_dir(const std::filesystem::path& initial);
std::optional<std::filesystem::path> pick_install_dir(const std::filesystem::path& initial,
                                                      const FolderHooks& hooks);

// Draws "Cambiar" and "Abrir" side by side at the cursor of the current window,
// `gap` apart, each `button_width` x `height`, and acts on their clicks.
// "Cambiar" picks a new install folder starting at `folder` (the current data
// folder), stores it in `settings` and saves launcher.json at once; while
// `busy` it is painted disabled, does not light up and ignores clicks. "Abrir"
// is never disabled: it creates `folder`/"game" and opens it in the desktop's
// file manager. Both show the pointing hand while they can be pressed and are
// hovered.
void install_dir_row(float gap, float button_width, float height, bool busy, float s,
                     const std::filesystem::path& folder, Settings& settings);
void install_dir_row(float gap, float button_width, float height, bool busy, float s,
                     const std::filesystem::path& folder, Settings& settings,
                     const FolderHooks& hooks);

}  // namespace corvind::ui
