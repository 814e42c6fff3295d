// How the pieces map onto Dear ImGui: a "painter" is the window's ImDrawList;
// a "shape" is one AddRectFilled (no rounding, no outline) or AddImage; a
// "layout area" is the current window, whose cursor ItemSize advances; an
// allocated rectangle that "senses hover only" is ItemSize + ItemAdd without an
// id (callers that need clicks use InvisibleButton); text is laid out with
// ImFont::CalcTextSizeA and painted with ImDrawList::AddText.
#include "ui/widgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/fonts.h"
#include "ui/text_fit.h"
#include "ui/text_sizes.h"

namespace corvind::ui {

namespace {

constexpr ButtonColours kStyles[] = {
    {{111, 111, 111}, {170, 170, 170}, {72, 72, 72}},  // grey
    {{60, 133, 39}, {98, 178, 66}, {38, 90, 24}},      // green
    {{52, 52, 56}, {80, 80, 86}, {30, 30, 32}},        // dark
};
constexpr ButtonColours kDisabled = {{44, 44, 44}, {60, 60, 60}, {30, 30, 30}};

Colour solid(Rgba8 c) {
  return Colour{im_colour(c), false};
}

Shape rect(float x0, float y0, float x1, float y1, Colour c) {
  return Shape{ImVec2(x0, y0), ImVec2(x1, y1), c};
}

ImVec2 text_size(ImFont* font, float size, std::string_view text, float wrap = 0.0f) {
  return font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

}  // namespace

void space(float height) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height);
}

ImU32 im_colour(Rgba8 c) {
  return IM_COL32(c.r, c.g, c.b, c.a);
}

float art_unit(float s) {
  return std::max(std::round(2.0f * s), 2.0f);
}
float icon_cell(float s) {
  return std::max(std::round(3.0f * s), 3.0f);
}

std::array<Shape, 9> pixel_frame(const ImRect& r, float u, Colour face, Colour highlight,
                                 Colour shadow, Colour outline) {
  const float x0 = r.Min.x, y0 = r.Min.y, x1 = r.Max.x, y1 = r.Max.y;
  return {
      rect(x0, y0, x1, y0 + u, outline),
      rect(x0, y1 - u, x1, y1, outline),
      rect(x0, y0 + u, x0 + u, y1 - u, outline),
      rect(x1 - u, y0 + u, x1, y1 - u, outline),
      rect(x0 + u, y0 + u, x1 - u, y1 - u, face),
      rect(x0 + u, y0 + u, x1 - u, y0 + 2 * u, highlight),
      rect(x0 + u, y0 + u, x0 + 2 * u, y1 - u, highlight),
      rect(x0 + u, y1 - 2 * u, x1 - u, y1 - u, shadow),
      rect(x1 - 2 * u, y0 + u, x1 - u, y1 - u, shadow),
  };
}

ButtonColours button_colours(int style, bool enabled) {
  if (!enabled || style < 0 || style > 2) return kDisabled;
  return kStyles[style];
}

Rgba8 lighten(Rgba8 face) {
  const auto up = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(
        std::clamp(static_cast<float>(c) * 0.88f + 30.6f + 0.5f, 0.0f, 255.0f));
  };
  return Rgba8{up(face.r), up(face.g), up(face.b), 255};
}

Rgba8 label_colour(bool enabled, bool hovered) {
  if (!enabled) return {160, 160, 160};
  return hovered ? Rgba8{255, 255, 160} : Rgba8{255, 255, 255};
}

float button_font_size(const ImVec2& size, float label_width, float u, float s) {
  const float f0 = button_label_size(size.y, s);
  const float available = size.x - 8.0f * u;
  return available < label_width ? f0 * available / label_width : f0;
}

std::string fitted_label(std::string_view label, const ImVec2& size, float s) {
  const TextFont full = text_font(button_label_size(size.y, s));
  const float room = (size.x - 8.0f * art_unit(s)) / kLabelMinShrink;
  return cut_to_width(label, room,
                      [&](std::string_view t) { return text_size(full.font, full.size, t).x; });
}

void pixel_button(ImDrawList* list, const ImRect& r, std::string_view label, int style,
                  bool enabled, bool hovered, float s) {
  const std::string fitted = fitted_label(label, r.GetSize(), s);
  label = fitted;
  const float u = art_unit(s);
  ButtonColours c = button_colours(style, enabled);
  if (hovered) c.face = lighten(c.face);
  const Rgba8 outline = hovered ? Rgba8{255, 255, 255} : Rgba8{0, 0, 0};
  const auto frame =
      pixel_frame(r, u, solid(c.face), solid(c.highlight), solid(c.shadow), solid(outline));
  paint(list, frame);

  const Rgba8 colour = label_colour(enabled, hovered);
  const TextFont full = text_font(button_label_size(r.GetHeight(), s));
  const float measured = text_size(full.font, full.size, label).x;
  const float f = button_font_size(r.GetSize(), measured, u, s);
  TextFont shown = full;
  if (f < full.size) {
    // A shrunk label takes the largest baked size at or below its own, which
    // keeps it crisp and adds no size to bake. Advances are rounded to whole
    // pixels per size, so a size that still does not fit gives way to the
    // next smaller one; below the smallest, that one is scaled down to fit.
    shown = fitting_font(f);
    const float available = r.GetWidth() - 8 * u;
    for (float width; (width = text_size(shown.font, shown.size, label).x) > available;) {
      const TextFont smaller = fitting_font(shown.size - 0.05f);
      if (smaller.size >= shown.size) {
        shown.size *= available / width;
        break;
      }
      shown = smaller;
    }
  }
  ImFont* font = shown.font;
  const float size = shown.size;
  const ImVec2 half = text_size(font, size, label) * 0.5f;
  const ImVec2 at = r.GetCenter() - half;
  const char* begin = label.data();
  const char* end = begin + label.size();
  list->AddText(font, size, at + ImVec2(u / 2, u / 2), im_colour(shadow_of(colour)), begin, end);
  list->AddText(font, size, at, im_colour(colour), begin, end);
}

std::array<Shape, 10> framed_image(const Palette& p, const ImRect& r, ImTextureID texture,
                                   const ImRect& a, const ImRect& b, float u) {
  const auto uv = [&](ImVec2 point) {
    return ImVec2(b.Min.x + (point.x - a.Min.x) / a.GetWidth() * b.GetWidth(),
                  b.Min.y + (point.y - a.Min.y) / a.GetHeight() * b.GetHeight());
  };
  std::array<Shape, 10> shapes;
  shapes[0] = Shape{r.Min, r.Max, opaque(255, 255, 255), texture, uv(r.Min), uv(r.Max)};
  const auto frame = pixel_frame(r, u, p.panel_fill, p.panel_light, p.panel_dark, opaque(0, 0, 0));
  std::copy(frame.begin(), frame.end(), shapes.begin() + 1);
  return shapes;
}

std::vector<std::string> text_lines(std::string_view text, float points, float width,
                                    std::size_t max_lines) {
  const auto [font, size] = text_font(points);
  return wrap_lines(text, width, max_lines,
                    [&](std::string_view t) { return text_size(font, size, t).x; });
}

void shadow_text(bool shadow, std::string_view text, float points, Rgba8 colour, float u,
                 std::size_t max_lines) {
  const float width = ImGui::GetContentRegionAvail().x;
  const auto [font, size] = text_font(points);
  // Laid out here, line by line, so that no line is wider than the row and a
  // long text takes a bounded number of them.
  const std::vector<std::string> lines = text_lines(text, points, width, max_lines);
  float block = 0.0f;
  for (const std::string& line : lines) block = std::max(block, text_size(font, size, line).x);
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImRect row(cursor, cursor + ImVec2(width, size * static_cast<float>(lines.size())));
  ImGui::ItemSize(row.GetSize());
  if (!ImGui::ItemAdd(row, 0) || text.empty()) return;
  const ImVec2 at((row.Min.x + row.Max.x) / 2 - block / 2, row.Min.y);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const auto paint_lines = [&](ImVec2 origin, Rgba8 c) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const char* begin = lines[i].data();
      list->AddText(font, size, origin + ImVec2(0, size * static_cast<float>(i)), im_colour(c),
                    begin, begin + lines[i].size());
    }
  };
  if (shadow) paint_lines(at + ImVec2(u / 2, u / 2), shadow_of(colour));
  paint_lines(at, colour);
}

}  // namespace corvind::ui
