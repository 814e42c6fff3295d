// The whole window, in painting order. Everything sits in the one frameless
// window over the display; the card area is a child window, whose draw list
// Dear ImGui paints after its parent's, so the frosted panel painted into the
// parent once the card has been measured still lies behind the card.
#include <cfloat>

#include "core/text.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/frame.h"
#include "ui/layout.h"
#include "ui/options_rows.h"
#include "ui/text_fit.h"
#include "ui/text_sizes.h"
#include "ui/widgets.h"

namespace corvind::ui {

namespace {

// Text painted at a point in the monospace family; `align` places the point
// within the text's box (0: left or top, 0.5: centre, 1: right or bottom).
void text_at(ImDrawList* list, std::string_view text, float points, ImVec2 point, ImVec2 align,
             Rgba8 colour, std::optional<Rgba8> shadow, float e) {
  // The baked font nearest to `points` is used, so its texels meet the screen's pixels one to one.
  const auto [font, size] = text_font(points);
  const ImVec2 box = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
  // Align scales the measured box: for a 40-wide text centred on x = 100 (align.x 0.5), drawing
  // starts at 100 - 40 * 0.5 = 80.
  const ImVec2 at(point.x - box.x * align.x, point.y - box.y * align.y);
  if (shadow) {
    // The shadow is offset by half the edge unit and added first, so the coloured text lands on
    // top of it.
    list->AddText(font, size, at + ImVec2(e / 2, e / 2), im_colour(*shadow), text.data(),
                  text.data() + text.size());
  }
  // With no shadow this is the only draw, at the aligned point itself.
  list->AddText(font, size, at, im_colour(colour), text.data(), text.data() + text.size());
}

// Gives no shadow when the palette turns text shadows off; otherwise gives the shadow colour that
// belongs to `colour`.
std::optional<Rgba8> shadow_if(const Palette& p, Rgba8 colour) {
  if (!p.text_shadow) return std::nullopt;
  return shadow_of(colour);
}

// The status and error lines take at most `room` in height: each has up to
// three lines, the status giving way first, and never fewer than one.
void status_lines(const UiSnapshot& snap, const Palette& p, float s, float e, float room) {
  const float size = kNoteText * s, width = kColumnWidth * s, gap = 2 * s;
  const auto count = [&](const std::string& text) { return text_lines(text, size, width).size(); };
  // An empty status takes no lines, so when busy with no text no progress bar is drawn either.
  std::size_t status = snap.status.empty() ? 0 : count(snap.status);
  std::size_t error = snap.error ? count(*snap.error) : 0;
  // Height of both blocks at the current line counts, including the bar and its spacing when busy.
  // The loop below takes lines off the status until it is down to one, then off the error, until
  // the blocks fit `room` or both are at one line.
  const auto height = [&] {
    float h = 0;
    if (status) h += (snap.busy ? 8 * s + 6 * s + gap + 4 * s : 6 * s) + size * status + gap;
    if (error) h += 6 * s + size * error + gap;
    return h;
  };
  while (height() > room && (status > 1 || error > 1)) (status > 1 ? status : error)--;
  if (status) {
    if (snap.busy) {
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 8 * s);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const ImRect bar(at, at + ImVec2(width, 6 * s));
      // ItemSize and ItemAdd register the bar with the layout, so the cursor moves past it and the
      // card's measured height includes it.
      ImGui::ItemSize(bar.GetSize());
      ImGui::ItemAdd(bar, 0);
      // Out-of-range progress is clamped: 3.0 draws a full bar and a negative value draws an empty
      // one.
      const float fill = std::clamp(snap.progress, 0.0f, 1.0f);
      ImDrawList* list = ImGui::GetWindowDrawList();
      list->AddRectFilled(bar.Min, bar.Max, IM_COL32(0, 0, 0, 255));
      // The fill sits 1 px inside the black frame: a 228-wide bar at 0.5 fills (228 - 2) * 0.5 + 1
      // px from the left edge.
      list->AddRectFilled(bar.Min + ImVec2(1, 1),
                          ImVec2(bar.Min.x + 1 + (bar.GetWidth() - 2) * fill, bar.Max.y - 1),
                          IM_COL32(98, 178, 66, 255));
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4 * s);
    } else {
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 6 * s);
    }
    // The last argument caps how many wrapped lines are drawn, as chosen by the trimming loop.
    shadow_text(p.text_shadow, snap.status, size, p.text_dim, e, status);
  }
  if (error) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 6 * s);
    shadow_text(p.text_shadow, *snap.error, size, p.error, e, error);
  }
}

// The card area: returns the measured height of what it holds.
float card_area(App& app, const UiSnapshot& snap, const Palette& p, Host& host, const ImRect& win,
                float s, float e, float mid, float limit) {
  // The card is centred on `mid` using the height measured in an earlier frame; the 12 s is half
  // of the 24 s padding added to the result.
  const float top = mid - app.card_height / 2 + 12 * s;
  ImGui::SetCursorScreenPos(ImVec2(column_centre_x(win) - 115 * s, top));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 2 * s));
  // No bottom limit: as tall as the window is, wherever it starts.
  ImGui::BeginChild("##card", ImVec2(kColumnWidth * s, win.GetHeight() * 2), false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
  if (app.show_options) {
    // The overlay gets the panel's room minus the same 24 s padding, so its rows scroll rather
    // than leave the panel.
    draw_options(app, snap, p, host, s, panel_room(win, s, mid) - 24 * s);
  } else {
    draw_center_panel(app, host, p, s, kColumnWidth * s, snap.busy, snap.device_code,
                      snap.event_name);
  }
  const ImGuiWindow* card = ImGui::GetCurrentWindow();
  // The height used so far is the child's lowest cursor point minus where its content started.
  const auto used_height = [card] { return card->DC.CursorMaxPos.y - card->DC.CursorStartPos.y; };
  // Whatever the texts, the card stays between the logo and the footer.
  if (!app.show_options) status_lines(snap, p, s, e, limit - 24 * s - used_height());
  // Measured again after the status lines, so the returned height includes them.
  const float used = used_height();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  return used + 24 * s;
}

void ad_box(const Palette& p, const UiSnapshot& snap, Host& host, TextureHandle& blur,
            const ImRect& win, const ImRect& crop, float s, float e) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImRect box = ad_box_rect(win, s);
  // The ad frame shows the blurred background, cropped the same way as the window's background.
  paint(list, framed_image(p, box, host.texture(blur), win, crop, e));
  const Ad* ad = chosen_ad(snap.event_ad, snap.ads);
  const float cx = box.GetCenter().x;
  // With no ad only a placeholder is painted and no button is made, so nothing here reacts to the
  // mouse.
  if (!ad) {
    const float cy = box.GetCenter().y;
    text_at(list, "Espacio", kLabelText * s, ImVec2(cx, cy - 8 * s), ImVec2(0.5f, 0.5f), p.text_dim,
            shadow_if(p, p.text_dim), e);
    text_at(list, "publicitario", kLabelText * s, ImVec2(cx, cy + 8 * s), ImVec2(0.5f, 0.5f),
            p.text_dim, shadow_if(p, p.text_dim), e);
    return;
  }
  ImGui::SetCursorScreenPos(box.Min);
  // The invisible button covers the whole box, so a click anywhere on the picture or title counts.
  const bool clicked = ImGui::InvisibleButton("##ad", box.GetSize());
  probe_control("##ad", box, true);
  const bool hovered = ImGui::IsItemHovered();
  // A picture is drawn only when the ad has one and its texture handle is set.
  if (ad->image && *ad->image) {
    const TextureHandle& picture = *ad->image;
    const ImRect fit = fit_picture(
        ad_inner_rect(box, s, e),
        ImVec2(static_cast<float>(picture->width), static_cast<float>(picture->height)));
    list->AddImage(host.texture(picture), fit.Min, fit.Max);
  }
  const TextFont title_font = text_font(kDetailText * s);
  const std::string title =
      cut_to_width(ad->title, box.GetWidth() - 6 * e, [&](std::string_view t) {
        return title_font.font
            ->CalcTextSizeA(title_font.size, FLT_MAX, 0, t.data(), t.data() + t.size())
            .x;
      });
  // The title is bottom-aligned, just above the frame's lower edge.
  text_at(list, title, kDetailText * s, ImVec2(cx, box.Max.y - 3 * e - 4 * s),
          ImVec2(0.5f, 1.0f), p.text, shadow_if(p, p.text), e);
  if (hovered) {
    const Colour white = opaque(255, 255, 255);
    // Four strips of width e: top and bottom span the full width, and the sides fit between them
    // so no corner is painted twice.
    const Shape outline[] = {
        {box.Min, ImVec2(box.Max.x, box.Min.y + e), white},
        {ImVec2(box.Min.x, box.Max.y - e), box.Max, white},
        {ImVec2(box.Min.x, box.Min.y + e), ImVec2(box.Min.x + e, box.Max.y - e), white},
        {ImVec2(box.Max.x - e, box.Min.y + e), ImVec2(box.Max.x, box.Max.y - e), white},
    };
    paint(list, outline);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  // An ad with an empty address can be clicked but opens nothing.
  if (clicked && !ad->url.empty()) host.open_link(ad->url);
}

void paint_icon(Icon icon, const ImRect& button, float c) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  for (const IconCell& cell : icon_cells(icon, button, c)) {
    list->AddRectFilled(cell.rect.Min, cell.rect.Max, im_colour(cell.colour));
  }
}

void toggles(App& app, Host& host, const ImRect& win, const Scale& sc, double now) {
  // The icon and tooltip follow the setting as it stood before any click in this frame.
  const bool dark = app.settings.dark;
  const ImRect theme = theme_toggle_rect(win, sc.s);
  const Pressed t = icon_button("##theme", theme, kDark, sc.s, dark ? "Modo claro" : "Modo oscuro");
  paint_icon(dark ? Icon::Moon : Icon::Sun, theme, sc.c);
  if (t.clicked) {
    app.settings.dark = !app.settings.dark;
    // Each toggle saves the settings as soon as it changes.
    save_settings(app.settings);
  }

  const bool video = app.settings.video;
  const ImRect back = video_toggle_rect(win, sc.s);
  const Pressed v =
      icon_button("##video", back, kDark, sc.s, video ? "Pausar fondo" : "Reproducir fondo");
  paint_icon(video ? Icon::Pause : Icon::Play, back, sc.c);
  if (v.clicked) {
    app.settings.video = !app.settings.video;
    save_settings(app.settings);
    // Turning the video off puts the still picture and its blurred copy back at once, together
    // with its aspect ratio.
    if (!app.settings.video) {
      StillBackground still = still_background();
      host.replace_picture(app.bg_texture, std::move(still.sharp));
      host.replace_picture(app.bg_blur_texture, std::move(still.blurred));
      app.bg_aspect = still.aspect;
    }
    // Resetting the due time to now restarts the video pacing from this frame.
    app.next_frame_at = now;
  }
}

void footer(App& app, Host& host, const ImRect& win, const Scale& sc) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImRect strip = footer_rect(win, sc.s);
  const Shape fill[] = {{strip.Min, strip.Max, screen_colour({0, 0, 0, 150})}};
  paint(list, fill);
  const auto links = social_links();
  // Three social buttons are drawn, taking the first three entries of social_links.
  for (int k = 0; k < 3; ++k) {
    const ImRect r = social_button_rect(win, sc.s, k);
    // The button's tooltip is the link's address.
    const Pressed b = icon_button(links[k].name, r, kDark, sc.s, links[k].url.c_str());
    const ImVec2 half(6.6f * sc.s, 6.6f * sc.s);
    list->AddImage(host.texture(app.social_icons[k]), r.GetCenter() - half, r.GetCenter() + half,
                   ImVec2(0, 0), ImVec2(1, 1),
                   b.hovered ? IM_COL32(255, 255, 160, 255) : IM_COL32_WHITE);
    if (b.clicked) host.open_link(links[k].url);
  }
  // The disclaimer is right-aligned 10 s from the window's right edge, centred 15 s above its
  // bottom, and always has a shadow.
  text_at(list, "No afiliado a Mojang Studios ni a Microsoft. Minecraft es una marca de Mojang AB.",
          kVersionText * sc.s, ImVec2(win.Max.x - 10 * sc.s, win.Max.y - 15 * sc.s),
          ImVec2(1.0f, 0.5f), Rgba8{220, 220, 220}, Rgba8{55, 55, 55}, sc.e);
}

}  // namespace

void draw_frame(App& app, const UiSnapshot& snap, const Palette& p, Host& host, double now) {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImRect win(pos, pos + ImGui::GetWindowSize());
  const Scale sc = ui_scale(win.GetWidth(), win.GetHeight());
  const float s = sc.s;
  ImDrawList* list = ImGui::GetWindowDrawList();

  // The crop lets the background cover the whole window whatever its aspect ratio.
  const ImRect crop = cover_crop(app.bg_aspect, win.GetWidth(), win.GetHeight());
  const Shape background[] = {
      {win.Min, win.Max, opaque(255, 255, 255), host.texture(app.bg_texture), crop.Min, crop.Max},
      {win.Min, win.Max, p.overlay}};
  // The sharp background goes down first, then the palette's overlay colour on top of it.
  paint(list, background);

  const ImRect logo = logo_rect(win, s, static_cast<float>(app.logo_texture->width),
                                static_cast<float>(app.logo_texture->height));
  list->AddImage(host.texture(app.logo_texture), logo.Min, logo.Max);

  // The card's middle line is placed relative to the bottom of the logo.
  const float mid = card_mid_line(win, s, logo.Max.y);
  const float measured =
      card_area(app, snap, p, host, win, s, sc.e, mid, card_height_limit(win, s, logo.Max.y));
  // Only a change of more than half a pixel is kept; the repaint request makes the next frame lay
  // the card out at the new height.
  if (std::fabs(measured - app.card_height) > 0.5f) {
    app.card_height = measured;
    host.repaint();
  }
  // Although painted after card_area, this panel still lies behind the card, because the child
  // window's draw list is drawn after this one.
  paint(list, framed_image(p, card_panel_rect(win, s, mid, measured),
                           host.texture(app.bg_blur_texture), win, crop, sc.e));

  // The ad box, toggles and footer come after the card, so they are painted over anything the card
  // overlaps.
  ad_box(p, snap, host, app.bg_blur_texture, win, crop, s, sc.e);
  toggles(app, host, win, sc, now);
  footer(app, host, win, sc);
}

}  // namespace corvind::ui
