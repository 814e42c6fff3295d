// The window's interactive pieces built on the pixel widgets: buttons that can
// be disabled, single-line text fields with a character limit, and Enter.
// GUI thread only, inside a frame; they allocate at the current cursor.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

#include <functional>
#include <string>
#include <string_view>

namespace corvind::ui {

// A pixel button of `size` at the cursor, with a click sense. Without
// `enabled` it senses hover only, is painted disabled and never reports a
// click. The pointer becomes a hand while an enabled button is hovered; the
// tooltip shows while it is hovered, enabled or not. True when clicked.
bool button(const char* label, ImVec2 size, int style, bool enabled, float s,
            const char* tooltip = nullptr);

// The same over a rectangle of the window's own (not at the cursor), with an
// empty label: the toggles and the social buttons, whose icons the caller
// paints over it.
struct Pressed {
  bool clicked = false;
  bool hovered = false;
};
Pressed icon_button(const char* id, const ImRect& rect, int style, float s, const char* tooltip);

// The width of the text cursor in a field being edited, in points.
inline constexpr float kTextCursorWidth = 2.0f;

// A single-line text field `size` big at the cursor, holding at most `limit`
// characters, with `hint` shown while it is empty; text in the monospace font
// at `font_size`, `margin` left and right, the text cursor kTextCursorWidth
// wide. True when it lost keyboard focus in this frame (Enter in a single-line
// field ends editing).
bool text_field(const char* id, std::string& text, const char* hint, ImVec2 size, float font_size,
                float margin, int limit);

// At least one press of Enter (main or keypad) in this frame's input,
// repeated presses included, modifiers not looked at.
bool enter_pressed();

// Every control reports its label (or id), rectangle and whether it is enabled
// here when set: how tests find what a player would click. Unset in the
// launcher.
using ControlProbe = std::function<void(std::string_view label, const ImRect& rect, bool enabled)>;
void set_control_probe(ControlProbe probe);
void probe_control(std::string_view label, const ImRect& rect, bool enabled);

}  // namespace corvind::ui
