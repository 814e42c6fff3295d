/*
 * Draws the launcher's central card. With an account stored, it shows the skin preview, the name,
 * the event area and the play button; without one, it shows the device-code text, the Microsoft
 * button and the offline name field. Each helper runs every frame on the GUI thread. An action
 * either writes and saves the settings, or sets busy and clears the error in the shared record
 * under its lock before handing a job to the host. The code helpers trim Unicode white space by
 * code point and count characters, so the limits apply to the trimmed text.
 */
#include "ui/card.h"

#include <cmath>
#include <cstdint>

#include "core/text.h"
#include "ui/layout.h"
#include "ui/skin_preview.h"
#include "ui/text_sizes.h"
#include "ui/widgets.h"

namespace corvind::ui {

namespace {

// Unicode's White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Builds the code point from the byte count that first_char_size reports. For the bytes C3 A9 that
// count is 2, giving (0x03 << 6) | 0x29 = 0xE9. Any other count returns the first byte alone.
char32_t decode(std::string_view t) {
  const std::size_t n = first_char_size(t);
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  switch (n) {
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
      return b(0);
  }
}

// Byte size of the last character.
std::size_t last_char_size(std::string_view t) {
  // Steps back over continuation bytes (10xxxxxx) to the lead byte. For 61 C3 A9, start goes 3, 2,
  // 1 and stops at C3, giving 3 - 1 = 2. Empty text gives 0.
  std::size_t start = t.size();
  while (start > 0) {
    --start;
    if ((static_cast<unsigned char>(t[start]) & 0xC0) != 0x80) break;
  }
  return t.size() - start;
}

// Space that adds no item gap of its own.
void line(const Palette& p, std::string_view text, float size, Rgba8 colour, float u) {
  shadow_text(p.text_shadow, text, size, colour, u);
}

void skin_preview(App& app, Host& host, float w, float s) {
  // k is a whole pixel unit, so the area is 36 k high: at s = 1.25, k = 5 and the area is 180
  // pixels.
  const float k = std::round(4 * s);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect rect(at, at + ImVec2(w, 36 * k));
  // The button is placed before the skin checks, so the card keeps its space and dragging works
  // even while no skin is drawn.
  ImGui::InvisibleButton("##skin", rect.GetSize());
  probe_control("##skin", rect, true);
  // While the button is held, each pixel of horizontal mouse movement adds 0.015 to the yaw.
  if (ImGui::IsItemActive()) app.skin_yaw += ImGui::GetIO().MouseDelta.x * 0.015f;
  const bool hovered = ImGui::IsItemHovered();
  std::optional<Skin> skin;
  {
    auto locked = lock_state(app.shared);
    // Copied out under the lock, so drawing does not hold it.
    skin = locked->skin;
  }
  const std::string& name = account_name(*app.settings.account);
  // A skin fetched for another name, such as after a change of account, is not drawn.
  if (!skin || skin->owner != name || !skin->texture) return;
  const ImVec2 size(static_cast<float>(skin->texture->width),
                    static_cast<float>(skin->texture->height));
  draw_skin_preview(ImGui::GetWindowDrawList(), rect, host.texture(skin->texture), size, skin->slim,
                    app.skin_yaw, s);
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    ImGui::SetTooltip("Arrastra para girar");
  }
}

void submit_code(App& app, Host& host) {
  std::string code = trim_code(app.event_code_input);
  std::filesystem::path folder = data_dir(app.settings.install_dir);
  {
    auto locked = lock_state(app.shared);
    // Set before the redeem job is queued, so the next frame shows the status and disabled buttons
    // before the job reports.
    locked->busy = true;
    locked->error.reset();
    locked->status = "Verificando código...";
  }
  host.jobs.redeem(pack::RedeemJob{std::move(code), std::move(folder), app.shared, host.gui});
}

void signed_out(App& app, Host& host, const Palette& p, float s, float w, bool busy,
                const std::optional<DeviceCode>& device_code) {
  const float u = art_unit(s), b = kButtonHeight * s;
  // While a device-code sign-in waits, only its address and code are shown, with no other
  // controls.
  if (device_code) {
    line(p, format("Abre {}\ny escribe el código:", device_code->verification_uri), kLabelText * s,
         p.text_dim, u);
    space(8 * s);
    line(p, device_code->user_code, kCodeText * s, p.text, u);
    line(p, "(ya está copiado)", kDetailText * s, p.text_dim, u);
    return;
  }
  line(p, "Inicia sesión para jugar", kLabelText * s, p.text_dim, u);
  space(10 * s);
  if (button("Cuenta Microsoft", ImVec2(w, b), kGrey, !busy, s)) {
    {
      // busy is set before the job exists, which disables the button from the next frame and keeps
      // a second sign-in from starting.
      auto locked = lock_state(app.shared);
      locked->busy = true;
      locked->error.reset();
    }
    host.jobs.sign_in(host.gui, app.shared);
  }
  space(10 * s);
  line(p, "o modo offline (pruebas):", kDetailText * s, p.text_dim, u);
  space(4 * s);
  const bool lost_focus = text_field("##offline", app.offline_name, "Tu nombre", ImVec2(w, b),
                                     kFieldText * s, std::round(8 * s), kOfflineNameLimit);
  const bool valid = offline_name_valid(app.offline_name);
  if (!app.offline_name.empty() && !valid) {
    line(p, "3-16 letras, números o _", kNoteText * s, p.error, u);
  }
  space(6 * s);
  const bool clicked = button("Entrar", ImVec2(w, b), kGrey, valid, s);
  // Enter counts only when it made the field lose focus. An invalid name both disables the button
  // and ignores Enter.
  if (valid && (clicked || (lost_focus && enter_pressed()))) {
    app.settings.account = account::Offline{app.offline_name};
    save_settings(app.settings);
  }
}

void event_area(App& app, Host& host, const Palette& p, float s, float w, bool busy,
                const std::optional<std::string>& event_name) {
  const float u = art_unit(s), b = kButtonHeight * s, gap = 6 * s;
  // With a code stored and the dialog closed, one button shows the event's name, or a loading
  // label until the name arrives. Clicking it opens the dialog with an empty input.
  if (app.settings.event_code && !app.show_event_dialog) {
    const std::string label = event_name ? *event_name : "Cargando evento...";
    if (button(label.c_str(), ImVec2(w, kEventHeight * s), kDark, !busy, s,
               "Cambiar o quitar el evento")) {
      app.show_event_dialog = true;
      app.event_code_input.clear();
    }
    return;
  }
  bool submit = false;
  event_code_row(gap, app.event_code_input, s, w, 70 * s, kEventHeight * s, busy, submit);
  if (!app.event_code_input.empty() && !event_code_valid(app.event_code_input)) {
    line(p, "Entre 4 y 256 caracteres", kNoteText * s, p.error, u);
  }
  // Cancel and remove appear only when a code is already stored; on first entry, only the row is
  // shown.
  if (app.settings.event_code) {
    space(4 * s);
    event_dialog_buttons(gap, (w - gap) / 2, b, s, app, busy, host);
  }
  if (submit) submit_code(app, host);
}

void signed_in(App& app, Host& host, const Palette& p, float s, float w, bool busy,
               const std::optional<std::string>& event_name) {
  const float u = art_unit(s);
  skin_preview(app, host, w, s);
  space(6 * s);
  const Account& account = *app.settings.account;
  line(p, one_line(account_name(account)), kNameText * s, p.text, u);
  line(p, std::holds_alternative<account::Microsoft>(account) ? "Premium" : "No premium",
       kDetailText * s, p.text_dim, u);
  space(10 * s);
  event_area(app, host, p, s, w, busy, event_name);
  space(6 * s);
  const ImVec2 play(w, kPlayHeight * s);
  // While busy, the play button stays drawn but disabled, with its own label.
  if (busy) {
    button("Preparando...", play, kGreen, false, s);
  } else if (button("Jugar", play, kGreen, true, s)) {
    start_play(app, host, false);
  }
}

}  // namespace

bool offline_name_valid(std::string_view name) {
  // Byte length equals character count here, because only ASCII letters, digits and underscore get
  // past the loop.
  if (name.size() < 3 || name.size() > 16) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string trim_code(std::string_view code) {
  while (!code.empty() && white_space(decode(code))) code.remove_prefix(first_char_size(code));
  while (!code.empty()) {
    const std::size_t n = last_char_size(code);
    if (!white_space(decode(code.substr(code.size() - n)))) break;
    code.remove_suffix(n);
  }
  return std::string(code);
}

bool event_code_valid(std::string_view code) {
  // Counts characters, not bytes, after trimming: "  abc " gives 3 and fails, while 256 two-byte
  // characters still pass.
  const std::size_t n = char_count(trim_code(code));
  return n >= 4 && n <= 256;
}

void draw_center_panel(App& app, Host& host, const Palette& palette, float s, float w, bool busy,
                       const std::optional<DeviceCode>& device_code,
                       const std::optional<std::string>& event_name) {
  if (app.settings.account) {
    signed_in(app, host, palette, s, w, busy, event_name);
  } else {
    signed_out(app, host, palette, s, w, busy, device_code);
  }
  space(6 * s);
  top_menu(6 * s, w, app.settings.account.has_value(), kButtonHeight * s, busy, s, app.settings,
           app.show_options);
}

void top_menu(float gap, float w, bool signed_in, float b, bool busy, float s, Settings& settings,
              bool& show_options) {
  // Signed in, the two buttons share the width around one gap: w = 300 and gap = 6 give 147 each.
  const float width = signed_in ? (w - gap) / 2 : w;
  if (button("Opciones", ImVec2(width, b), kGrey, !busy, s)) show_options = true;
  if (!signed_in) return;
  ImGui::SameLine(0, gap);
  if (button("Salir", ImVec2(width, b), kGrey, !busy, s, "Cambiar de cuenta")) {
    settings.account.reset();
    save_settings(settings);
  }
}

void event_code_row(float gap, std::string& input, float s, float w, float button_width,
                    float height, bool busy, bool& submit) {
  const bool lost_focus =
      text_field("##code", input, "Código de evento", ImVec2(w - button_width - gap, height),
                 kLabelText * s, std::round(8 * s), kEventCodeLimit);
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("El código público o privado que te dio quien organiza el evento");
  }
  const bool usable = event_code_valid(input) && !busy;
  ImGui::SameLine(0, gap);
  const bool clicked = button("Usar", ImVec2(button_width, height), kGrey, usable, s);
  // Both the button and Enter-on-blur need a valid code and an idle card.
  submit = usable && ((lost_focus && enter_pressed()) || clicked);
}

void event_dialog_buttons(float gap, float button_width, float b, float s, App& app, bool busy,
                          Host& host) {
  // kDialogHeight scaled by the factor that b carries: with b = kButtonHeight * s, the height is
  // kDialogHeight * s.
  const ImVec2 size(button_width, kDialogHeight / kButtonHeight * b);
  if (button("Cancelar", size, kGrey, true, s)) app.show_event_dialog = false;
  ImGui::SameLine(0, gap);
  if (button("Quitar evento", size, kGrey, !busy, s, "Volver al pack de Corvind")) {
    // The code is removed and saved, and the shared event is cleared under the lock, before the
    // default pack job is queued.
    app.settings.event_code.reset();
    save_settings(app.settings);
    app.show_event_dialog = false;
    std::filesystem::path folder = data_dir(app.settings.install_dir);
    {
      auto locked = lock_state(app.shared);
      locked->event.reset();
    }
    host.jobs.default_pack(pack::DefaultPackJob{std::move(folder), app.shared, host.gui});
  }
}

}  // namespace corvind::ui
