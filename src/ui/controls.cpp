// Buttons sense with InvisibleButton (a click is a press and a release on it)
// or, when disabled, with ItemAdd alone, which gives hover but never a click.
#include "ui/controls.h"

#include <cstring>

#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/widgets.h"

namespace corvind::ui {

namespace {

ControlProbe& probe() {
  static ControlProbe p;
  return p;
}

void hand_and_tooltip(bool enabled, bool hovered, const char* tooltip) {
  if (!hovered) return;
  if (enabled) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (tooltip) ImGui::SetTooltip("%s", tooltip);
}

struct Field {
  std::string* text;
  int limit;
};

int field_callback(ImGuiInputTextCallbackData* data) {
  auto* field = static_cast<Field*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    field->text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = field->text->data();
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    // Characters beyond the limit are the ones just typed or pasted, which
    // stand before the cursor: those are dropped.
    std::string_view buf(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    std::size_t excess = char_count(buf);
    excess = excess > static_cast<std::size_t>(field->limit) ? excess - field->limit : 0;
    while (excess-- > 0 && data->BufTextLen > 0) {
      int end = data->CursorPos > 0 ? data->CursorPos : data->BufTextLen;
      int start = end - 1;
      while (start > 0 && (static_cast<unsigned char>(data->Buf[start]) & 0xC0) == 0x80) --start;
      data->DeleteChars(start, end - start);
    }
  }
  return 0;
}

// Dear ImGui draws the text cursor one pixel wide and has no setting for its
// width. The launcher's is two: drawn over Dear ImGui's own, at the place it
// computed for it and handed on to the system's input method (one point left
// of the cursor, at the top of its line), blinking as it does.
void wide_text_cursor(ImGuiID id, const ImRect& frame) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiInputTextState* state = ImGui::GetInputTextState(id);
  if (!state) return;
  const bool shown = !g.IO.ConfigInputTextCursorBlink || state->CursorAnim <= 0.0f ||
                     ImFmod(state->CursorAnim, 1.20f) <= 0.80f;
  if (!shown) return;
  const ImVec2 top(g.PlatformImePos.x + 1, g.PlatformImePos.y + 1);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(frame.Min, frame.Max, true);
  list->AddRectFilled(top, ImVec2(top.x + kTextCursorWidth, top.y + g.FontSize - 2),
                      ImGui::GetColorU32(ImGuiCol_Text));
  list->PopClipRect();
}

}  // namespace

void set_control_probe(ControlProbe p) {
  probe() = std::move(p);
}

void probe_control(std::string_view label, const ImRect& rect, bool enabled) {
  if (probe()) probe()(label, rect, enabled);
}

bool button(const char* label, ImVec2 size, int style, bool enabled, float s, const char* tooltip) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect rect(at, at + size);
  bool clicked = false, hovered = false;
  if (enabled) {
    clicked = ImGui::InvisibleButton(label, size);
    hovered = ImGui::IsItemHovered();
  } else {
    ImGui::ItemSize(size);
    ImGui::ItemAdd(rect, ImGui::GetID(label));
    hovered = ImGui::IsItemHovered();
  }
  const char* end = ImGui::FindRenderedTextEnd(label);
  pixel_button(ImGui::GetWindowDrawList(), rect, std::string_view(label, end - label), style,
               enabled, hovered && enabled, s);
  hand_and_tooltip(enabled, hovered, tooltip);
  probe_control(label, rect, enabled);
  return clicked;
}

Pressed icon_button(const char* id, const ImRect& rect, int style, float s, const char* tooltip) {
  const ImVec2 keep = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(rect.Min);
  Pressed p;
  p.clicked = ImGui::InvisibleButton(id, rect.GetSize());
  p.hovered = ImGui::IsItemHovered();
  ImGui::SetCursorScreenPos(keep);
  pixel_button(ImGui::GetWindowDrawList(), rect, "", style, true, p.hovered, s);
  hand_and_tooltip(true, p.hovered, tooltip);
  probe_control(id, rect, true);
  return p;
}

bool text_field(const char* id, std::string& text, const char* hint, ImVec2 size, float font_size,
                float margin, int limit) {
  ImFont* font = text_font(font_size).font;
  ImGui::PushFont(font);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(margin, std::max(0.0f, (size.y - font->FontSize) / 2)));
  ImGui::SetNextItemWidth(size.x);
  Field field{&text, limit};
  ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1,
                           ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit,
                           field_callback, &field);
  text.resize(std::strlen(text.c_str()));
  const bool lost_focus = ImGui::IsItemDeactivated();
  const ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  probe_control(id, frame, true);
  if (ImGui::IsItemActive()) {
    wide_text_cursor(ImGui::GetItemID(), frame);
    // The field being edited carries the selection outline: white, 2 wide.
    ImGui::GetWindowDrawList()->AddRect(frame.Min, frame.Max, IM_COL32_WHITE, 0.0f, 0, 2.0f);
  }
  ImGui::PopStyleVar();
  ImGui::PopFont();
  return lost_focus;
}

bool enter_pressed() {
  const ImGuiIO& io = ImGui::GetIO();
  for (ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter}) {
    const int index = io.KeyMap[key];
    if (index >= 0 && ImGui::IsKeyPressed(index, true)) return true;
  }
  return false;
}

}  // namespace corvind::ui
