#include <cfloat>
#include <cmath>

#include "core/text.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/frame.h"
#include "ui/install_dir.h"
#include "ui/layout.h"
#include "ui/options_rows.h"
#include "ui/text_sizes.h"
#include "ui/widgets.h"

namespace corvind::ui {

namespace {

ImRect allocate(ImVec2 size) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect r(at, at + size);
  ImGui::ItemSize(size);
  ImGui::ItemAdd(r, 0);
  return r;
}

void centred_text(ImDrawList* list, std::string_view text, float points, ImVec2 centre,
                  ImU32 colour) {
  const auto [font, size] = text_font(points);
  const ImVec2 box = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
  list->AddText(font, size, centre - box * 0.5f, colour, text.data(), text.data() + text.size());
}

void memory_slider(Settings& settings, float s, float e) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect r(at, at + ImVec2(kColumnWidth * s, 26 * s));
  ImGui::InvisibleButton("##ram", r.GetSize());
  probe_control("##ram", r, true);
  const bool hovered = ImGui::IsItemHovered();
  if (ImGui::IsItemActive()) {
    const std::uint32_t chosen = slider_ram_mb(ImGui::GetIO().MousePos.x, r.Min.x, r.GetWidth());
    if (chosen != settings.ram_mb) {
      settings.ram_mb = chosen;
      save_settings(settings);
    }
  }
  ImDrawList* list = ImGui::GetWindowDrawList();
  paint(list, pixel_frame(r, e, opaque(30, 30, 30), opaque(20, 20, 20), opaque(50, 50, 50),
                          opaque(0, 0, 0)));
  const float knob = knob_left(settings.ram_mb, r.Min.x, r.GetWidth(), e);
  pixel_button(list, ImRect(knob, r.Min.y, knob + 8 * e, r.Max.y), "", kGrey, true, hovered, s);
  const std::string label = format("RAM: {} GB", ram_label_gb(settings.ram_mb));
  centred_text(list, label, kLabelText * s, r.GetCenter() + ImVec2(e / 2, e / 2),
               IM_COL32(63, 63, 63, 255));
  centred_text(list, label, kLabelText * s, r.GetCenter(), IM_COL32_WHITE);
}

void path_box(const std::string& folder, float s, float e) {
  const ImRect r = allocate(ImVec2(kColumnWidth * s, 0.9f * 26 * s));
  ImDrawList* list = ImGui::GetWindowDrawList();
  const Colour black = opaque(0, 0, 0);
  paint(list, pixel_frame(r, e, black, black, black, opaque(160, 160, 160)));
  const auto [font, size] = text_font(kNoteText * s);
  const auto measure = [&](std::string_view t) {
    return font->CalcTextSizeA(size, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
  };
  const std::string shown = shorten_path(folder, (kColumnWidth - 12) * s, measure);
  const float height = font->CalcTextSizeA(size, FLT_MAX, 0, shown.c_str()).y;
  list->AddText(font, size, ImVec2(r.Min.x + 6 * s, r.GetCenter().y - height / 2),
                IM_COL32(224, 224, 224, 255), shown.c_str());
}

constexpr float kRowSpace = 4;    // times s, under each optional-mod row

// Under the rows: "Listo" and the launcher's version.
void closing(App& app, const Palette& p, float s, float e) {
  space(10 * s);
  if (button("Listo", ImVec2(kColumnWidth * s, kDoneHeight * s), kGreen, true, s)) {
    app.show_options = false;
  }
  space(4 * s);
  shadow_text(p.text_shadow, "Launcher v0.0.4", kVersionText * s, p.text_dim, e);
}

// The height `closing` takes (a text on one line is as high as its size).
float closing_height(float s, float gap) {
  return (10 + kDoneHeight + 4 + kVersionText) * s + gap;
}

// A thin thumb in the panel's margin right of the rows, so that a player sees
// that there is more than shows and where the rows stand.
void scroll_indicator(const Palette& p, const ImRect& view, float content, float scroll, float s,
                      float e) {
  // Centred on the face between the rows and the panel's frame (two units).
  const float margin = (kPanelWidth - kColumnWidth) * s / 2 - 2 * e;
  const float x = std::floor(view.Max.x + margin / 2 - e / 2);
  const ImRect track(x, view.Min.y, x + e, view.Max.y);
  const ImRect thumb = scroll_thumb(track, content, scroll, 4 * e);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The margin lies outside the rows' own clipping.
  list->PushClipRect(track.Min, track.Max, false);
  const Shape shapes[] = {{track.Min, track.Max, p.panel_light},
                          {thumb.Min, thumb.Max, Colour{im_colour(p.text)}}};
  paint(list, shapes);
  list->PopClipRect();
}

// The optional mods' rows, `room` high at most. When there are more than fit,
// as many whole rows show as fit, inside a child window that the wheel scrolls
// row by row, while the controls above and below stay where they are.
void optional_mods(App& app, const Palette& p, float s, float e, float room) {
  std::map<std::string, Optional> mods;
  {
    auto locked = lock_state(app.shared);
    mods = locked->optional_mods;
  }
  if (mods.empty()) return;
  space(10 * s);
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  const float row = kRowHeight * s, under = gap + kRowSpace * s, pitch = row + under;
  const int count = static_cast<int>(mods.size());
  const float below = under + closing_height(s, gap);
  const int shown = rows_shown(count, room - ImGui::GetCursorPosY() - below, pitch, under);
  const float rows = static_cast<float>(count) * pitch - under;
  const float height = static_cast<float>(shown) * pitch - under;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect view(at, at + ImVec2(kColumnWidth * s, height));

  const float wheel = ImGui::GetIO().MouseWheel;
  if (wheel != 0 && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
      ImGui::IsMouseHoveringRect(view.Min, view.Max)) {
    app.options_scroll -= wheel;
  }
  const int first = first_row(app.options_scroll, count, shown);
  app.options_scroll = std::clamp(app.options_scroll, 0.0f, static_cast<float>(count - shown));
  const float scroll = static_cast<float>(first) * pitch;

  // Dear ImGui floors a child's place, size, content and scroll: one point more
  // keeps the lowest row whole, and the content rounded up keeps rows that fit
  // from scrolling.
  ImGui::SetNextWindowContentSize(ImVec2(0, std::ceil(rows)));
  ImGui::SetNextWindowScroll(ImVec2(0, scroll));
  ImGui::BeginChild("##mods", ImVec2(view.GetWidth(), std::ceil(height) + 1), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
  const ImRect child(ImGui::GetWindowPos(), ImGui::GetWindowPos() + ImGui::GetWindowSize());
  bool first_drawn = true;
  for (const auto& [path, mod] : mods) {
    if (!first_drawn) space(kRowSpace * s);
    first_drawn = false;
    const auto choice = app.settings.optional.find(path);
    const bool state = choice != app.settings.optional.end() ? choice->second : mod.default_;
    const std::string label = format("{}: {}", mod.name, state ? "SI" : "NO");
    ImGui::PushID(path.c_str());
    // An empty description would show as an empty box.
    const char* tooltip = mod.description.empty() ? nullptr : mod.description.c_str();
    if (button(label.c_str(), ImVec2(kColumnWidth * s, row), kGrey, true, s, tooltip)) {
      app.settings.optional[path] = !state;
      save_settings(app.settings);
    }
    ImGui::PopID();
  }
  if (shown < count) scroll_indicator(p, child, rows, scroll, s, e);
  ImGui::EndChild();
  probe_control("##mods", child, true);
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + height + gap));
  space(kRowSpace * s);
}

}  // namespace

void draw_options(App& app, const UiSnapshot& snap, const Palette& p, Host& host, float s,
                  float room) {
  const float e = art_unit(s);
  shadow_text(p.text_shadow, "Opciones", kTitleText * s, p.text, e);
  space(12 * s);
  memory_slider(app.settings, s, e);
  space(4 * s);
  shadow_text(p.text_shadow, "Recomendado 4-8 GB", kNoteText * s, p.text_dim, e);
  space(10 * s);
  shadow_text(p.text_shadow, "Carpeta del juego", kLabelText * s, p.text, e);
  space(4 * s);
  const std::filesystem::path folder = data_dir(app.settings.install_dir);
  path_box(path_text(folder), s, e);
  space(6 * s);
  install_dir_row(6 * s, (kColumnWidth * s - 6 * s) / 2, kRowHeight * s, snap.busy, s, folder,
                  app.settings, host.folder);
  shadow_text(p.text_shadow, "Cambiarla descarga todo de nuevo", kNoteText * s, p.text_dim, e);
  optional_mods(app, p, s, e, room);
  closing(app, p, s, e);
}

}  // namespace corvind::ui
