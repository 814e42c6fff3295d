#include "ui/install_dir.h"

#include <imgui.h>
#include <imgui_internal.h>  // ImRect, ItemSize, ItemAdd

#include <system_error>

#include "platform/platform.h"
#include "ui/controls.h"
#include "ui/widgets.h"

namespace corvind::ui {

namespace {

namespace fs = std::filesystem;
using Text = fs::path::string_type;
using Char = Text::value_type;

bool is_separator(Char c) {
  return c == Char('/') || c == Char('\\');
}

// "C:" and the like at the front: part of no component.
std::size_t drive_length(const Text& text) {
  const bool letter = (text.size() >= 2) && ((text[0] >= Char('A') && text[0] <= Char('Z')) ||
                                             (text[0] >= Char('a') && text[0] <= Char('z')));
  return letter && text[1] == Char(':') ? 2 : 0;
}

Text native_name() {
  return fs::path(kInstallDirName).native();
}

std::optional<fs::path> pick(const FolderHooks& hooks, const fs::path& initial) {
  const std::string title(kInstallDirTitle);
  return hooks.pick_folder ? hooks.pick_folder(title, initial)
                           : platform::pick_folder(title, initial);
}

void open(const FolderHooks& hooks, const fs::path& folder) {
  if (hooks.open_folder)
    hooks.open_folder(folder);
  else
    platform::open_folder(folder);
}

// A grey button that senses clicks, lights up while hovered and then shows the
// pointing hand. True when clicked.
bool grey_button(const char* label, const ImVec2& size, float s) {
  const bool clicked = ImGui::InvisibleButton(label, size);
  const bool hovered = ImGui::IsItemHovered();
  const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  pixel_button(ImGui::GetWindowDrawList(), rect, label, kGrey, true, hovered, s);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  probe_control(label, rect, true);
  return clicked;
}

// The same place taken by a button that cannot be pressed: it senses hover
// only, so clicks on it do nothing, and it is painted neither enabled nor lit.
void disabled_button(const char* label, const ImVec2& size, float s) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect rect(at, ImVec2(at.x + size.x, at.y + size.y));
  ImGui::ItemSize(size);
  if (!ImGui::ItemAdd(rect, 0)) return;
  pixel_button(ImGui::GetWindowDrawList(), rect, label, kGrey, false, false, s);
  probe_control(label, rect, false);
}

}  // namespace

fs::path install_dir_for(const fs::path& chosen) {
  const Text& text = chosen.native();
  const Text name = native_name();
  const std::size_t start = drive_length(text);
  std::size_t end = text.size();
  while (end > start && is_separator(text[end - 1])) --end;
  std::size_t begin = end;
  while (begin > start && !is_separator(text[begin - 1])) --begin;
  if (end > begin && text.compare(begin, end - begin, name) == 0) return chosen;

  // Joined as the system joins paths: nothing between a drive ("C:") or a
  // trailing separator and the name.
  if (text.size() == start || is_separator(text.back())) return fs::path(text + name);
  Char separator = Char(fs::path::preferred_separator);
  if (const std::size_t last = text.find_last_of(Text{Char('/'), Char('\\')}); last != Text::npos)
    separator = text[last];
  return fs::path(text + separator + name);
}

std::optional<fs::path> pick_install_dir(const fs::path& initial) {
  return pick_install_dir(initial, FolderHooks{});
}

std::optional<fs::path> pick_install_dir(const fs::path& initial, const FolderHooks& hooks) {
  const std::optional<fs::path> chosen = pick(hooks, initial);
  if (!chosen) return std::nullopt;
  return install_dir_for(*chosen);
}

void install_dir_row(float gap, float button_width, float height, bool busy, float s,
                     const fs::path& folder, Settings& settings) {
  install_dir_row(gap, button_width, height, busy, s, folder, settings, FolderHooks{});
}

void install_dir_row(float gap, float button_width, float height, bool busy, float s,
                     const fs::path& folder, Settings& settings, const FolderHooks& hooks) {
  const ImVec2 size(button_width, height);
  ImGui::PushID("install_dir_row");

  // Busy: a run may be installing into the current folder right now.
  if (busy) {
    disabled_button("Cambiar", size, s);
  } else if (grey_button("Cambiar", size, s)) {
    if (const std::optional<fs::path> chosen = pick_install_dir(folder, hooks)) {
      settings.install_dir = *chosen;
      save_settings(settings);
    }
  }

  ImGui::SameLine(0.0f, gap);
  if (grey_button("Abrir", size, s)) {
    // Before the first play the folder does not exist yet, and the shell
    // would show an error instead of a folder.
    const fs::path game = folder / "game";
    std::error_code ignored;
    fs::create_directories(game, ignored);
    open(hooks, game);
  }

  ImGui::PopID();
}

}  // namespace corvind::ui
