// The window's texts as drawn: every glyph at the size it was baked at (its
// texels meet the screen's pixels one to one), and characters beyond Latin-1
// drawn with their own glyphs.
#include "core/text.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "ui/layout.h"
#include "ui/testing/app_harness.h"

namespace corvind::ui {
namespace {

using testing::AppHarness;

struct DrawnGlyph {
  const ImFont* font;
  ImWchar code;
  ImVec2 size;  // on screen
};

// The glyph quads of the last frame, told from other quads by their texture
// coordinates, which are a baked glyph's own.
std::vector<DrawnGlyph> drawn_glyphs() {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  std::map<std::pair<float, float>, std::pair<const ImFont*, const ImFontGlyph*>> by_corner;
  for (const ImFont* font : atlas.Fonts) {
    for (const ImFontGlyph& g : font->Glyphs) {
      if (g.U1 > g.U0) by_corner[{g.U0, g.V0}] = {font, &g};
    }
  }
  std::vector<DrawnGlyph> found;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; i < data->CmdListsCount; ++i) {
    for (const auto& q : testing::drawn_quads(data->CmdLists[i])) {
      if (q.texture != atlas.TexID) continue;
      const auto at = by_corner.find({q.uv_min.x, q.uv_min.y});
      if (at == by_corner.end() || at->second.second->U1 != q.uv_max.x) continue;
      found.push_back({at->second.first, static_cast<ImWchar>(at->second.second->Codepoint),
                       ImVec2(q.max.x - q.min.x, q.max.y - q.min.y)});
    }
  }
  return found;
}

void expect_crisp(const char* face, ImVec2 display) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const auto glyphs = drawn_glyphs();
  EXPECT_GT(glyphs.size(), 20u) << face;
  for (const DrawnGlyph& d : glyphs) {
    const ImFontGlyph* g = d.font->FindGlyphNoFallback(d.code);
    const float texels_x = (g->U1 - g->U0) * static_cast<float>(atlas.TexWidth);
    const float texels_y = (g->V1 - g->V0) * static_cast<float>(atlas.TexHeight);
    EXPECT_NEAR(d.size.x, texels_x, 0.01f)
        << face << " at " << display.x << "x" << display.y << ": U+" << std::hex << d.code
        << " of the " << d.font->FontSize << " px font";
    EXPECT_NEAR(d.size.y, texels_y, 0.01f) << face;
  }
}

TEST(Text, EveryLabelIsDrawnAtABakedSize) {
  for (ImVec2 display :
       {ImVec2(960, 600), ImVec2(860, 540), ImVec2(1200, 750), ImVec2(1600, 1000)}) {
    AppHarness h(display);
    h.start();
    h.frames(2);
    expect_crisp("signed out", display);

    h.app->settings.account = account::Offline{"Vandrelle"};
    h.app->settings.event_code = "VERANO";
    {
      auto locked = lock_state(h.app->shared);
      locked->event = {Event{.id = "verano", .name = "Torneo de verano"}, std::nullopt};
      locked->ads[1] = Ad{std::nullopt, "Servidor de la semana", ""};
      locked->status = "Listo para jugar";
      locked->error = "No se pudo conectar";
    }
    h.frames(2);
    expect_crisp("event row, Jugar", display);

    h.app->show_event_dialog = true;
    h.frames(2);
    expect_crisp("Usar, Cancelar, Quitar evento", display);

    lock_state(h.app->shared)->busy = true;
    h.frames(2);
    expect_crisp("Preparando...", display);

    // A label too long for its button shrinks to a baked size: the long mod
    // name fits its row at 960 x 600, not in the smaller and larger windows.
    {
      auto locked = lock_state(h.app->shared);
      locked->busy = false;
      locked->optional_mods["mods/a.pw.toml"] =
          Optional{.name = "Sodium Extra con sombras muy suaves", .default_ = true};
      locked->optional_mods["mods/b.pw.toml"] = Optional{.name = "Mapa", .default_ = false};
    }
    h.app->show_options = true;
    h.frames(2);
    expect_crisp("options", display);
    const auto shrunk = [&] {
      for (const DrawnGlyph& d : drawn_glyphs()) {
        if (d.code == 'x' &&
            d.font->FontSize < 0.42f * 26 * ui_scale(display.x, display.y).s - 0.01f)
          return true;
      }
      return false;
    };
    EXPECT_EQ(shrunk(), display.x != 960) << display.x;
  }
}

TEST(Text, NamesBeyondLatin1AreDrawnWithTheirOwnGlyphs) {
  AppHarness h(ImVec2(960, 600), Glyphs::All);
  h.start();
  const std::string name = "Año Nuevo — Świąteczny ★";
  h.app->settings.account = account::Offline{"Vandrelle"};
  h.app->settings.event_code = "NUEVO";
  h.app->settings.install_dir = path_from_utf8("/home/Łukasz/Пример");
  {
    auto locked = lock_state(h.app->shared);
    locked->event = {Event{.id = "nuevo", .name = name}, std::nullopt};
    locked->ads[1] = Ad{std::nullopt, name, ""};
    locked->error = "No se pudo leer /home/Łukasz";
  }
  const auto drawn = [] {
    std::vector<ImWchar> codes;
    for (const DrawnGlyph& d : drawn_glyphs()) codes.push_back(d.code);
    return codes;
  };
  const auto count = [](const std::vector<ImWchar>& codes, ImWchar c) {
    return std::count(codes.begin(), codes.end(), c);
  };
  h.frames(2);
  auto codes = drawn();
  // The event row and the ad title, each with its shadow; Ł in the error.
  for (ImWchar c : {0x2014, 0x015A, 0x0105, 0x2605}) EXPECT_EQ(count(codes, c), 4) << std::hex << c;
  EXPECT_EQ(count(codes, 0x0141), 2);
  EXPECT_EQ(count(codes, '?'), 0) << "no fallback glyph";

  h.app->show_options = true;
  h.frames(2);
  codes = drawn();
  for (ImWchar c : {0x0141, 0x041F, 0x0440}) EXPECT_GE(count(codes, c), 1) << std::hex << c;
  EXPECT_EQ(count(codes, '?'), 0);
}

}  // namespace
}  // namespace corvind::ui
