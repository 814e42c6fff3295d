// The pixel-art pieces the window is drawn with: bevelled frames, framed
// buttons, frosted panels and shadowed texts. They only paint (or, for
// shadow_text, take one row of the current window): the callers allocate the
// rectangles, detect hovering and clicks and choose the pointer (space only
// moves the current window's cursor down). GUI thread
// only, inside a frame; sizes are screen points.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/paint.h"
#include "ui/palette.h"

namespace corvind::ui {

enum ButtonStyle : int { kGrey = 0, kGreen = 1, kDark = 2 };

struct ButtonColours {
  Rgba8 face, highlight, shadow;
};

// Leaves `height` empty below the current window's cursor.
void space(float height);

// max(round(2 s), 2): the width of one art pixel. Halves round away from zero.
float art_unit(float s);
// max(round(3 s), 3): the cell of the small pixel icons.
float icon_cell(float s);

// The nine rectangles of a bevelled frame in painting order: four outline
// strips, the face, the top and left highlight strips, the bottom and right
// shadow strips (which cover the highlight at two inner corners).
std::array<Shape, 9> pixel_frame(const ImRect& rect, float u, Colour face, Colour highlight,
                                 Colour shadow, Colour outline);

// Colours of a button: its style's, or the disabled ones whatever the style.
ButtonColours button_colours(int style, bool enabled);
// A hovered face, 12 % of the way towards white.
Rgba8 lighten(Rgba8 face);
Rgba8 label_colour(bool enabled, bool hovered);
// The label size: min(0.42 h, 22 s), shrunk so that a label measured
// `label_width` wide at that size fits in the width less eight units.
float button_font_size(const ImVec2& size, float label_width, float u, float s);

// A framed button with its centred label and the label's shadow.
void pixel_button(ImDrawList* list, const ImRect& rect, std::string_view label, int style,
                  bool enabled, bool hovered, float s);

// A frosted panel: the part of the picture that lies under `rect` (the whole
// picture covers `picture_rect` on screen and shows `picture_uv` of its
// texture), under a frame whose face is the palette's translucent fill.
std::array<Shape, 10> framed_image(const Palette& palette, const ImRect& rect, ImTextureID texture,
                                   const ImRect& picture_rect, const ImRect& picture_uv, float u);

// A label never shrinks below this share of its size: a longer one is cut
// with "..." so that it fits at that size.
inline constexpr float kLabelMinShrink = 0.5f;
// The label a button shows: `label`, or its front cut to fit at the smallest size.
std::string fitted_label(std::string_view label, const ImVec2& button_size, float s);

// Lines a text takes in `width` at `size` (wrap_lines with the window's font):
// at most `max_lines` for each "\n"-separated part, the last cut with "...".
inline constexpr std::size_t kTextLines = 3;
std::vector<std::string> text_lines(std::string_view text, float size, float width,
                                    std::size_t max_lines = kTextLines);

// Takes one row of the current window as wide as what is left of it and as
// high as the wrapped text (`max_lines` at most for each "\n"-separated part),
// and paints the text centred in it, over its shadow half a unit right and
// down when `shadow` is set.
void shadow_text(bool shadow, std::string_view text, float size, Rgba8 colour, float u,
                 std::size_t max_lines = kTextLines);

ImU32 im_colour(Rgba8 c);

}  // namespace corvind::ui
