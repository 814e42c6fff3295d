// The centre card: signed out, the Microsoft sign-in (or its pending code) and
// the offline-name form; signed in, the skin preview, the name and kind of the
// account, the event row or the event-code form, and "Jugar"; on both faces
// the menu row. Every control either edits the App (saving launcher.json at
// once) or starts a job; the card reads job results only from the frame's
// snapshot and the skin slot, and never waits for a job.
//
// GUI thread only, inside the card's layout area of a frame. The input rules
// are pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/host.h"
#include "ui/palette.h"

namespace corvind::ui {

// 3 to 16 characters, each an ASCII letter, an ASCII digit or "_"; untrimmed.
bool offline_name_valid(std::string_view name);
// White space (Unicode's) removed from both ends.
std::string trim_code(std::string_view code);
// The trimmed code holds 4 to 256 characters.
bool event_code_valid(std::string_view code);

inline constexpr int kOfflineNameLimit = 16;  // characters the field accepts
inline constexpr int kEventCodeLimit = 256;

void draw_center_panel(App& app, Host& host, const Palette& palette, float s, float w, bool busy,
                       const std::optional<DeviceCode>& device_code,
                       const std::optional<std::string>& event_name);

// The button rows of the card, each w wide with a gap of 6 s between buttons.
void top_menu(float gap, float w, bool signed_in, float b, bool busy, float s, Settings& settings,
              bool& show_options);
// Sets `submit` when the code is usable and "Usar" was clicked or Enter ended
// editing the field.
void event_code_row(float gap, std::string& event_code_input, float s, float w, float button_width,
                    float height, bool busy, bool& submit);
void event_dialog_buttons(float gap, float button_width, float b, float s, App& app, bool busy,
                          Host& host);

}  // namespace corvind::ui
