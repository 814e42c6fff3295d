/*
 * Gives the install-folder picker and row without a dialog: picking always comes back empty, so
 * "Cambiar" never changes or saves the settings, and the result of "Abrir" is not acted on.
 */
#include "ui/install_dir_stub.h"

#include "ui/controls.h"
#include "ui/widgets.h"

namespace corvind::ui {

std::optional<std::filesystem::path> pick_install_dir(const std::filesystem::path&) {
  return std::nullopt;  // as a cancelled dialog
}

void install_dir_row(float gap, float button_width, float height, bool busy, float s,
                     const std::filesystem::path& folder, Settings& settings) {
  if (button("Cambiar", ImVec2(button_width, height), kGrey, !busy, s)) {
    // Never taken here, since pick_install_dir always gives none.
    if (auto chosen = pick_install_dir(folder)) {
      settings.install_dir = *chosen;
      save_settings(settings);
    }
  }
  ImGui::SameLine(0, gap);
  button("Abrir", ImVec2(button_width, height), kGrey, true, s);
}

}  // namespace corvind::ui
