#include "ui/layout.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/testing/rect_values.h"

namespace corvind::ui {
namespace {

using testing::of;
using testing::R;

TEST(UiScale, FromTheWindowSize) {
  struct Case {
    float w, h;
    float s, e, c;
  } cases[] = {
      {960, 600, 1.0f, 2, 3},
      {860, 540, 860.0f / 960.0f, 2, 3},  // the minimum size: the width decides
      {2400, 1500, 1.6f, 3, 5},           // stops growing
      {4000, 3000, 1.6f, 3, 5},
      {600, 400, 0.8f, 2, 3},    // never below 0.8
      {1200, 750, 1.25f, 3, 4},  // 2.5 rounds up, 3.75 to 4
      {1920, 600, 1.0f, 2, 3},   // the shorter side decides
  };
  for (const Case& c : cases) {
    const Scale sc = ui_scale(c.w, c.h);
    EXPECT_FLOAT_EQ(sc.s, c.s) << c.w << "x" << c.h;
    EXPECT_EQ(sc.e, c.e) << c.w << "x" << c.h;
    EXPECT_EQ(sc.c, c.c) << c.w << "x" << c.h;
  }
}

TEST(CoverCrop, CutsTheLongerDirectionEqually) {
  // The still picture (1672 x 941) is wider than 960 x 600: strips left and right.
  const ImRect wide = cover_crop(1672.0f / 941.0f, 960, 600);
  const float keep = (960.0f / 600.0f) / (1672.0f / 941.0f);
  EXPECT_FLOAT_EQ(wide.Min.x, (1 - keep) / 2);
  EXPECT_FLOAT_EQ(wide.Max.x, (1 + keep) / 2);
  EXPECT_EQ(wide.Min.y, 0);
  EXPECT_EQ(wide.Max.y, 1);
  // A square picture in a wide window: strips top and bottom.
  const ImRect tall = cover_crop(1.0f, 1000, 500);
  EXPECT_EQ(of(tall), (R{0, 0.25f, 1, 0.75f}));
  // The same shape: the whole picture.
  EXPECT_EQ(of(cover_crop(1.6f, 960, 600)), (R{0, 0, 1, 1}));
}

TEST(WindowLayout, PlacesAt960x600) {
  const ImRect win(0, 0, 960, 600);
  EXPECT_EQ(column_centre_x(win), 240);
  const ImRect logo = logo_rect(win, 1, 900, 319);
  EXPECT_EQ(of(logo), (R{93, 12, 387, 12 + 294.0f * 319 / 900}));
  EXPECT_EQ(of(ad_box_rect(win, 1)), (R{704, 56, 944, 216}));
  EXPECT_EQ(of(ad_inner_rect(ad_box_rect(win, 1), 1, 2)), (R{710, 62, 938, 190}));
  EXPECT_EQ(of(theme_toggle_rect(win, 1)), (R{914, 16, 944, 46}));
  EXPECT_EQ(of(video_toggle_rect(win, 1)), (R{878, 16, 908, 46}));
  EXPECT_EQ(of(footer_rect(win, 1)), (R{0, 570, 960, 600}));
  EXPECT_EQ(of(social_button_rect(win, 1, 0)), (R{8, 574, 30, 596}));
  EXPECT_EQ(of(social_button_rect(win, 1, 2)), (R{64, 574, 86, 596}));
  // The card centres between the logo and the footer in a panel at least
  // 300 high; a taller card gets a taller panel.
  const float mid = card_mid_line(win, 1, logo.Max.y);
  EXPECT_FLOAT_EQ(mid, (logo.Max.y + 570) / 2);
  EXPECT_EQ(of(card_panel_rect(win, 1, 300, 200)), (R{113, 150, 367, 450}));
  EXPECT_EQ(of(card_panel_rect(win, 1, 300, 400)), (R{113, 100, 367, 500}));
}

TEST(WindowLayout, FollowsAnOffsetWindowAndItsScale) {
  const ImRect win(100, 50, 100 + 1920, 50 + 1200);  // s = 1.6
  EXPECT_EQ(of(ad_box_rect(win, 1.6f)),
            (R{2020 - 256 * 1.6f, 50 + 56 * 1.6f, 2020 - 16 * 1.6f, 50 + 216 * 1.6f}));
  EXPECT_EQ(column_centre_x(win), 100 + 480);
  EXPECT_EQ(of(footer_rect(win, 1.6f)), (R{100, 1250 - 48, 2020, 1250}));
}

TEST(FitPicture, KeepsTheAspectAndCentres) {
  const ImRect area(0, 0, 200, 100);
  EXPECT_EQ(of(fit_picture(area, ImVec2(400, 100))), (R{0, 25, 200, 75}));
  EXPECT_EQ(of(fit_picture(area, ImVec2(50, 50))), (R{50, 0, 150, 100}));
}

TEST(ChosenAd, EventThenRightThenLeft) {
  const Ad left{std::nullopt, "izquierda", ""}, right{std::nullopt, "derecha", ""},
      event{std::nullopt, "evento", ""};
  using Ads = std::array<std::optional<Ad>, 2>;
  EXPECT_EQ(chosen_ad(event, Ads{left, right})->title, "evento");
  EXPECT_EQ(chosen_ad(std::nullopt, Ads{left, right})->title, "derecha");
  EXPECT_EQ(chosen_ad(std::nullopt, Ads{left, std::nullopt})->title, "izquierda");
  EXPECT_EQ(chosen_ad(std::nullopt, Ads{std::nullopt, right})->title, "derecha");
  EXPECT_EQ(chosen_ad(std::nullopt, Ads{}), nullptr);
}

TEST(MemorySlider, PointerToWholeGigabytes) {
  struct Case {
    float x;
    std::uint32_t mb;
  } cases[] = {
      {100, 2048},        // far left
      {50, 2048},         // beyond the left edge
      {330, 16384},       // far right
      {900, 16384},       // dragged beyond the right edge
      {157.5f, 6144},     // t = 1/4: 5.5 GB rounds up
      {100 + 115, 9216},  // the middle: 9 GB
  };
  for (const Case& c : cases) EXPECT_EQ(slider_ram_mb(c.x, 100, 230), c.mb) << c.x;
}

TEST(MemorySlider, KnobAndLabel) {
  const float left = 100, width = 230, e = 2;
  EXPECT_EQ(knob_left(2048, left, width, e), 100);
  EXPECT_EQ(knob_left(16384, left, width, e), 100 + 230 - 16);
  EXPECT_FLOAT_EQ(knob_left(9216, left, width, e), 100 + 214.0f / 2);
  // A value that the slider cannot give, read from launcher.json.
  EXPECT_EQ(ram_label_gb(3000), 2u);
  EXPECT_EQ(knob_left(3000, left, width, e), 100);
  EXPECT_EQ(ram_label_gb(40000), 39u);
  EXPECT_EQ(knob_left(40000, left, width, e), 100 + 230 - 16);
  EXPECT_EQ(ram_label_gb(1000), 0u);
  EXPECT_EQ(knob_left(1000, left, width, e), 100);
}

TEST(ShortenPath, KeepsTheTailBehindDots) {
  // Six points per character, so the limit counts characters.
  const auto measure = [](std::string_view t) { return 6.0f * static_cast<float>(char_count(t)); };
  struct Case {
    std::string text;
    float max;
    std::string shown;
  } cases[] = {
      {"/home/vandrelle/Corvind", 6 * 23, "/home/vandrelle/Corvind"},  // fits
      {"/home/vandrelle/Corvind", 6 * 12, "...e/Corvind"},
      {"C:\\Juegos\\Corvind", 6 * 10, "...Corvind"},
      {"/añoñ/ñandú", 6 * 8, "...ñandú"},  // characters, not bytes
      {"abcd", 6, "abcd"},                 // fewer than five characters: never cut
      {"abcdef", 6, "...f"},               // stops once four are left
  };
  for (const Case& c : cases) EXPECT_EQ(shorten_path(c.text, c.max, measure), c.shown) << c.text;
}

TEST(IconGrids, CellsAndColours) {
  const ImRect button(0, 0, 30, 30);
  // The 24-point square of 3-point cells centred on the button.
  const auto pause = icon_cells(Icon::Pause, button, 3);
  ASSERT_EQ(pause.size(), 24u);
  EXPECT_EQ(of(pause[0].rect), (R{6, 6, 9, 9}));
  for (const IconCell& cell : pause) EXPECT_EQ(cell.colour, (Rgba8{255, 255, 255}));
  EXPECT_EQ(icon_cells(Icon::Play, button, 3).size(), 20u);
  EXPECT_EQ(icon_cells(Icon::Sun, button, 3).size(), 64u);
  const auto moon = icon_cells(Icon::Moon, button, 3);
  ASSERT_EQ(moon.size(), 36u);
  std::set<std::tuple<int, int, int>> moon_colours;
  for (const IconCell& cell : moon)
    moon_colours.insert({cell.colour.r, cell.colour.g, cell.colour.b});
  EXPECT_EQ(moon_colours, (std::set<std::tuple<int, int, int>>{{222, 222, 205}, {160, 160, 145}}));
  EXPECT_EQ(icon_cell_colour(Icon::Sun, 'o'), (Rgba8{255, 170, 0}));
  EXPECT_EQ(icon_cell_colour(Icon::Sun, 'y'), (Rgba8{255, 221, 51}));
  EXPECT_EQ(icon_cell_colour(Icon::Sun, 'w'), (Rgba8{255, 250, 200}));
}

}  // namespace
}  // namespace corvind::ui
