// The frame update and the window's own controls, driven frame by frame.
#include "ui/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "net/picture.h"
#include "platform/platform.h"
#include "ui/layout.h"
#include "ui/testing/app_harness.h"

namespace corvind::ui {
namespace {

using testing::AppHarness;
namespace fs = std::filesystem;

TEST(VideoPacing, NextPictureAndRepaintDelay) {
  EXPECT_DOUBLE_EQ(next_picture_at(0.0, 0.0), kPicturePeriod);
  EXPECT_DOUBLE_EQ(next_picture_at(1.0, 1.01), 1.0 + kPicturePeriod);
  EXPECT_DOUBLE_EQ(next_picture_at(1.0, 5.0), 5.0);  // after a stall: no catching up
  EXPECT_NEAR(repaint_delay(1.02, 1.0), 0.02, 1e-12);
  EXPECT_DOUBLE_EQ(repaint_delay(1.0, 1.0), kShortestRepaint);  // overdue
  EXPECT_DOUBLE_EQ(repaint_delay(0.0, 7.0), kShortestRepaint);
  EXPECT_DOUBLE_EQ(repaint_delay(9.0, 1.0), kPicturePeriod);  // never later than 1/24 s
}

TEST(ScreenshotFormat, ByExtensionWhateverTheCase) {
  struct Case {
    const char* path;
    ImageFormat format;
  } cases[] = {
      {"a.png", ImageFormat::Png},   {"a.PNG", ImageFormat::Png},
      {"a.apng", ImageFormat::Png},  {"a.jpg", ImageFormat::Jpeg},
      {"a.JPEG", ImageFormat::Jpeg}, {"a.jfif", ImageFormat::Jpeg},
      {"a.bmp", ImageFormat::Bmp},   {"a.txt", ImageFormat::None},
      {"png", ImageFormat::None},    {"dir.png/a", ImageFormat::None},
  };
  for (const Case& c : cases) EXPECT_EQ(screenshot_format(c.path), c.format) << c.path;
}

Texture checker(int w, int h) {
  Texture t;
  t.width = w;
  t.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      t.rgba.insert(t.rgba.end(), {v, static_cast<std::uint8_t>(x * 10), 40, 255});
    }
  return t;
}

TEST(WriteScreenshot, EachFormatDecodesBack) {
  corvind::testing::TempDir dir("shot");
  const Texture picture = checker(8, 6);
  ASSERT_TRUE(write_screenshot(dir.root / "a.PNG", picture));
  const auto png = net::decode_picture(corvind::testing::slurp(dir.root / "a.PNG"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->rgba, picture.rgba);  // lossless
  ASSERT_TRUE(write_screenshot(dir.root / "a.jpg", picture));
  const auto jpeg = net::decode_picture(corvind::testing::slurp(dir.root / "a.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 8);
  ASSERT_TRUE(write_screenshot(dir.root / "a.bmp", picture));
  const auto bmp = net::decode_picture(corvind::testing::slurp(dir.root / "a.bmp"));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->rgba, picture.rgba);  // lossless
  EXPECT_FALSE(write_screenshot(dir.root / "a.txt", picture));
  EXPECT_FALSE(write_screenshot(dir.root / "missing" / "a.png", picture));  // no folder made
  EXPECT_FALSE(fs::exists(dir.root / "a.txt"));
  EXPECT_FALSE(fs::exists(dir.root / "missing"));
}

TEST(Update, OneShotsReachTheSettingsOnce) {
  AppHarness h;
  h.start();
  h.app->show_event_dialog = true;
  {
    auto locked = lock_state(h.app->shared);
    locked->signed_in = account::Offline{"Vandrelle"};
    locked->redeemed_code = "SUMMER";
  }
  h.frame();
  EXPECT_EQ(h.app->settings.account, Account(account::Offline{"Vandrelle"}));
  EXPECT_EQ(h.app->settings.event_code, "SUMMER");
  EXPECT_FALSE(h.app->show_event_dialog);
  const auto saved = h.saved();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->account, h.app->settings.account);
  EXPECT_EQ(saved->event_code, "SUMMER");
  {
    auto locked = lock_state(h.app->shared);
    EXPECT_FALSE(locked->signed_in);
    EXPECT_FALSE(locked->redeemed_code);
  }
  // Taken: later frames write nothing more.
  fs::remove(h.settings_file());
  h.frames(3);
  EXPECT_FALSE(fs::exists(h.settings_file()));
}

TEST(Update, AGameStartMinimisesOrCloses) {
  for (bool autoplay : {false, true}) {
    AppHarness h;
    h.start(autoplay);
    h.frame();
    lock_state(h.app->shared)->launched = true;
    h.frames(2);
    EXPECT_EQ(h.minimises, autoplay ? 0 : 1);
    EXPECT_EQ(h.closes, autoplay ? 1 : 0);
    EXPECT_FALSE(lock_state(h.app->shared)->launched);
  }
}

TEST(Update, ASkinFetchPerNewName) {
  AppHarness h;
  h.start();
  h.frame();
  EXPECT_TRUE(h.jobs.skin.empty());  // no account
  lock_state(h.app->shared)->signed_in = account::Offline{"Vandrelle"};
  h.frames(2);
  ASSERT_EQ(h.jobs.skin.size(), 1u);
  EXPECT_EQ(h.jobs.skin[0].account, Account(account::Offline{"Vandrelle"}));
  EXPECT_EQ(h.app->skin_key, "Vandrelle");
  // Out and in again as the same player: no new fetch.
  h.app->settings.account.reset();
  h.frame();
  lock_state(h.app->shared)->signed_in = account::Offline{"Vandrelle"};
  h.frame();
  EXPECT_EQ(h.jobs.skin.size(), 1u);
  lock_state(h.app->shared)->signed_in = account::Offline{"Otro"};
  h.frame();
  ASSERT_EQ(h.jobs.skin.size(), 2u);
  EXPECT_EQ(h.jobs.skin[1].account, Account(account::Offline{"Otro"}));
}

video::VideoFrame picture(int w, int h) {
  video::VideoFrame f;
  f.sharp = video::RgbaImage{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  f.blurred = video::RgbaImage{
      w / 4, h / 4, std::vector<std::uint8_t>(static_cast<std::size_t>(w / 4) * (h / 4) * 4)};
  return f;
}

TEST(Update, VideoPicturesArePacedAtTwentyFourASecond) {
  AppHarness h;
  h.start();
  ASSERT_TRUE(h.jobs.video);
  auto& frames = *h.jobs.video;
  ASSERT_TRUE(frames.send(picture(64, 36)));
  ASSERT_TRUE(frames.send(picture(64, 36)));
  h.frame(0.01f);                     // due at 0: the first picture is shown at once
  EXPECT_EQ(h.replaced_pictures, 2);  // "bg" and "bg-blur"
  EXPECT_EQ(h.app->bg_texture->width, 64);
  EXPECT_EQ(h.app->bg_texture->name, "bg");
  EXPECT_EQ(h.app->bg_blur_texture->width, 16);
  EXPECT_EQ(h.app->bg_blur_texture->name, "bg-blur");
  EXPECT_FLOAT_EQ(h.app->bg_aspect, 64.0f / 36.0f);
  EXPECT_NEAR(h.app->next_frame_at, kPicturePeriod, 1e-9);
  EXPECT_NEAR(h.repaint_delays.back(), kPicturePeriod - 0.01, 1e-6);

  h.frame(0.01f);  // 0.02: not yet due
  EXPECT_EQ(h.replaced_pictures, 2);
  EXPECT_NEAR(h.repaint_delays.back(), kPicturePeriod - 0.02, 1e-6);
  h.frame(0.03f);  // 0.05: the second one, and the next due 1/24 s after the first
  EXPECT_EQ(h.replaced_pictures, 4);
  EXPECT_NEAR(h.app->next_frame_at, 2 * kPicturePeriod, 1e-9);
  h.frame(0.1f);  // overdue and nothing waiting: poll again soon
  EXPECT_EQ(h.replaced_pictures, 4);
  EXPECT_NEAR(h.repaint_delays.back(), kShortestRepaint, 1e-9);

  // After a stall the pace restarts from now instead of catching up.
  ASSERT_TRUE(frames.send(picture(64, 36)));
  ASSERT_TRUE(frames.send(picture(64, 36)));
  h.frame(5.0f);
  EXPECT_EQ(h.replaced_pictures, 6);
  const double now = h.app->next_frame_at;
  EXPECT_NEAR(now, 5.15, 1e-6);
  h.frame(0.005f);  // one per frame at most, 0.005 s later it is due again
  EXPECT_EQ(h.replaced_pictures, 8);
  EXPECT_NEAR(h.app->next_frame_at, now + kPicturePeriod, 1e-6);
}

TEST(Update, VideoOffTakesNoPicturesAndAsksNoTimedRepaints) {
  AppHarness h;
  platform::set_env_var("CORVIND_PREVIEW", "still");
  h.start();
  ASSERT_TRUE(h.jobs.video->send(picture(64, 36)));
  h.frames(3);
  EXPECT_EQ(h.replaced_pictures, 0);
  EXPECT_TRUE(h.repaint_delays.empty());
  EXPECT_EQ(h.app->bg_texture->width, 1672);
}

TEST(Update, ScreenshotModeAsksAfterThreeSecondsAndEnds) {
  corvind::testing::TempDir dir("shot");
  for (const char* name : {"window.PNG", "window.txt"}) {
    AppHarness h;
    const fs::path path = dir.root / name;
    platform::set_env_var("CORVIND_SHOT", path_text(path));
    h.start();
    h.frame(1.5f);
    h.frame(1.5f);  // exactly 3.0: not yet
    EXPECT_EQ(h.screenshots_asked, 0);
    EXPECT_GE(h.repaints, 2);  // the mode keeps frames coming
    h.frame(0.01f);
    h.frame(0.01f);  // asked again until it arrives
    EXPECT_EQ(h.screenshots_asked, 2);
    EXPECT_TRUE(h.exits.empty());
    h.host.screenshot = checker(4, 4);
    h.frame();
    EXPECT_EQ(h.exits, std::vector<int>{0});  // whatever the write gave
    EXPECT_EQ(fs::exists(path), std::string(name) == "window.PNG") << name;
  }
  platform::set_env_var("CORVIND_SHOT", std::nullopt);
}

std::vector<testing::DrawnQuad> quads_of_colour(ImU32 colour) {
  std::vector<testing::DrawnQuad> found;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; i < data->CmdListsCount; ++i) {
    for (const auto& q : testing::drawn_quads(data->CmdLists[i]))
      if (q.colour == colour) found.push_back(q);
  }
  return found;
}

TEST(Update, StatusLinesAndTheProgressBar) {
  const ImU32 bar = IM_COL32(98, 178, 66, 255);
  AppHarness h;
  h.start();
  {
    auto locked = lock_state(h.app->shared);
    locked->busy = true;
    locked->status = "Descargando...";
    locked->progress = 0.5f;
  }
  h.frames(2);
  auto fill = quads_of_colour(bar);
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_FLOAT_EQ(fill[0].max.x - fill[0].min.x, 228 * 0.5f);
  EXPECT_FLOAT_EQ(fill[0].max.y - fill[0].min.y, 4);
  lock_state(h.app->shared)->progress = 3.0f;  // clamped
  h.frame();
  fill = quads_of_colour(bar);
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_FLOAT_EQ(fill[0].max.x - fill[0].min.x, 228);
  lock_state(h.app->shared)->status.clear();  // busy, but no text: no bar either
  h.frame();
  EXPECT_TRUE(quads_of_colour(bar).empty());
  {
    auto locked = lock_state(h.app->shared);
    locked->busy = false;
    locked->status = "Listo para jugar";
  }
  h.frame();
  EXPECT_TRUE(quads_of_colour(bar).empty());
}

TEST(Update, TheCardFollowsItsMeasuredHeightAFrameLate) {
  AppHarness h;
  h.start();
  h.frame();
  EXPECT_NE(h.app->card_height, 380.0f);
  EXPECT_EQ(h.repaints, 1);
  const float height = h.app->card_height;
  h.frames(2);
  EXPECT_EQ(h.app->card_height, height);
  EXPECT_EQ(h.repaints, 1);  // unchanged: nothing asked
  lock_state(h.app->shared)->error = "No se pudo conectar";
  h.frame();
  EXPECT_GT(h.app->card_height, height);
  EXPECT_EQ(h.repaints, 2);
}

// A text of `n` characters as a hostile service might send it: words, markup,
// line breaks, letters beyond ASCII.
std::string long_text(std::size_t n, std::string_view piece) {
  std::string text;
  for (std::size_t k = 0; k < n; k += char_count(piece)) text += piece;
  return text;
}

// Texts of 20,000 characters in every slot the window shows, written straight
// into the record (as a writer that forgot to bound them would): no abort, a
// bounded number of vertices, every glyph inside the window and inside its box,
// and the card between the logo and the footer.
TEST(LongTexts, StayInsideTheirBoxesAndKeepTheCardInTheWindow) {
  const std::string words = long_text(20000, "<p>Página no encontrada</p>\n ñandú ");
  const std::string one_word = long_text(20000, "x\xC3\xB1");
  for (const ImVec2 size : {ImVec2(960, 600), ImVec2(860, 540)}) {
    for (const bool busy : {false, true}) {
      SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y << (busy ? " busy" : ""));
      AppHarness h(size);
      Settings settings;
      settings.account = account::Offline{"Vandrelle"};
      settings.event_code = "VERANO";
      h.write_settings(settings);
      platform::set_env_var("CORVIND_PREVIEW", "still");
      h.start();
      platform::set_env_var("CORVIND_PREVIEW", std::nullopt);
      {
        auto locked = lock_state(h.app->shared);
        locked->busy = busy;
        locked->progress = 0.5f;
        locked->status = words;
        locked->error = one_word;
        locked->event = std::make_pair(Event{.id = "ev", .name = words}, std::nullopt);
        locked->ads[1] = Ad{std::nullopt, one_word, ""};
      }
      h.frames(4);  // the card settles on its measured height

      const ImRect win(0, 0, size.x, size.y);
      const Scale sc = ui_scale(size.x, size.y);
      const float s = sc.s;
      const ImRect logo = logo_rect(win, s, static_cast<float>(h.app->logo_texture->width),
                                    static_cast<float>(h.app->logo_texture->height));
      const float footer_top = footer_rect(win, s).Min.y;
      const float mid = card_mid_line(win, s, logo.Max.y);
      const ImRect panel = card_panel_rect(win, s, mid, h.app->card_height);
      EXPECT_GE(panel.Min.y, logo.Max.y);
      EXPECT_LE(panel.Max.y, footer_top);
      EXPECT_GE(mid - h.app->card_height / 2 + 12 * s, logo.Max.y);  // the card's first row

      const ImDrawData* data = ImGui::GetDrawData();
      EXPECT_LT(data->TotalVtxCount, 20000);
      const ImTextureID font = ImGui::GetIO().Fonts->TexID;
      const float column_left = column_centre_x(win) - kColumnWidth * s / 2;
      const float column_right = column_left + kColumnWidth * s + sc.e / 2;  // and the shadow
      const ImRect ad = ad_box_rect(win, s);
      std::size_t glyphs = 0;
      for (int i = 0; i < data->CmdListsCount; ++i) {
        for (const auto& q : testing::drawn_quads(data->CmdLists[i])) {
          // Filled rectangles use the atlas too, at its one white texel.
          if (q.texture != font || q.uv_min.x == q.uv_max.x) continue;
          ++glyphs;
          ASSERT_TRUE(win.Contains(ImRect(q.min, q.max))) << q.min.x << "," << q.min.y;
          if (q.min.y >= footer_top) continue;  // the disclaimer
          if (q.min.x < size.x / 2) {
            // The card's texts: name, event row, labels, status and error lines.
            ASSERT_GE(q.min.x, column_left) << q.min.y;
            ASSERT_LE(q.max.x, column_right) << q.min.y;
            ASSERT_GE(q.min.y, logo.Max.y);
          } else {
            ASSERT_TRUE(ad.Contains(ImRect(q.min, q.max))) << q.min.x << "," << q.min.y;
          }
        }
      }
      EXPECT_GT(glyphs, 100u);
      // The event row shows the name's front, cut, in its own button.
      const std::string shown = one_line(words);
      ASSERT_TRUE(h.has(shown));
      const ImRect row = h.control(shown).rect;
      EXPECT_FLOAT_EQ(row.GetHeight(), 36 * s);
    }
  }
}

TEST(Toggles, ThemeAndBackground) {
  AppHarness h;
  h.start();
  h.frame();
  ASSERT_TRUE(h.jobs.video->send(picture(64, 36)));
  h.frames(2);
  EXPECT_EQ(h.app->bg_texture->width, 64);
  h.click("##theme");
  EXPECT_FALSE(h.app->settings.dark);
  EXPECT_FALSE(h.saved()->dark);
  h.click("##video");
  EXPECT_FALSE(h.saved()->video);
  // The still picture is back at once, with its shape.
  EXPECT_EQ(h.app->bg_texture->width, 1672);
  EXPECT_EQ(h.app->bg_blur_texture->width, 418);
  EXPECT_FLOAT_EQ(h.app->bg_aspect, 1672.0f / 941.0f);
  const double switched = h.app->next_frame_at;
  EXPECT_GT(switched, 0.0);
  h.click("##video");
  EXPECT_TRUE(h.saved()->video);
  EXPECT_GT(h.app->next_frame_at, switched);
}

TEST(Footer, SocialLinksAndTheAdBoxOpenTheirAddresses) {
  AppHarness h;
  h.start();
  h.frame();
  EXPECT_FALSE(h.has("##ad"));  // the placeholder senses nothing
  h.click("X");
  h.click("Discord");
  EXPECT_EQ(h.links, (std::vector<std::string>{social_links()[0].url, social_links()[2].url}));
  {
    auto locked = lock_state(h.app->shared);
    locked->ads[0] = Ad{std::nullopt, "Izquierda", "https://example.invalid/left"};
    locked->ads[1] = Ad{std::nullopt, "Derecha", ""};
  }
  h.frame();
  h.click("##ad");  // the right ad, whose address is empty: nothing opens
  EXPECT_EQ(h.links.size(), 2u);
  lock_state(h.app->shared)->ads[1].reset();
  h.frame();
  h.click("##ad");
  EXPECT_EQ(h.links.back(), "https://example.invalid/left");
  lock_state(h.app->shared)->busy = true;  // they work whatever busy is
  h.frame();
  h.click("GitHub");
  EXPECT_EQ(h.links.back(), social_links()[1].url);
}

TEST(Options, SliderSavesWholeGigabytes) {
  AppHarness h;
  platform::set_env_var("CORVIND_PREVIEW", "options");
  h.start();
  h.frames(2);
  const ImRect track = h.control("##ram").rect;
  const float y = track.GetCenter().y;
  h.gui.mouse_at(ImVec2(track.Min.x + 1, y));
  h.frame();
  h.gui.mouse_button(0, true);
  h.frame();
  EXPECT_EQ(h.saved()->ram_mb, 2048u);
  h.gui.mouse_at(ImVec2(track.Max.x + 300, y));  // dragged beyond the end
  h.frame();
  EXPECT_EQ(h.saved()->ram_mb, 16384u);
  h.gui.mouse_at(ImVec2(track.Min.x + track.GetWidth() / 2, y));
  h.frame();
  h.gui.mouse_button(0, false);
  h.frame();
  EXPECT_EQ(h.saved()->ram_mb, 9216u);
  EXPECT_EQ(h.app->settings.ram_mb, 9216u);
}

TEST(Options, OptionalModsToggleAndSave) {
  AppHarness h;
  platform::set_env_var("CORVIND_PREVIEW", "options");
  h.start();
  {
    auto locked = lock_state(h.app->shared);
    locked->optional_mods["mods/mapa.jar"] = Optional{"Mapa", "Un minimapa", true};
    locked->optional_mods["mods/sombras.jar"] = Optional{"Sombras", "", false};
  }
  h.frames(2);
  EXPECT_TRUE(h.has("Mapa: SI"));
  EXPECT_TRUE(h.has("Sombras: NO"));
  EXPECT_LT(h.control("Mapa: SI").rect.Min.y, h.control("Sombras: NO").rect.Min.y);
  // Rows that fit are laid out as they always were: no room lost before "Listo".
  EXPECT_FLOAT_EQ(h.control("Listo").rect.Min.y - h.control("Sombras: NO").rect.Max.y, 16);
  h.click("Mapa: SI");
  EXPECT_EQ(h.saved()->optional, (std::unordered_map<std::string, bool>{{"mods/mapa.jar", false}}));
  EXPECT_TRUE(h.has("Mapa: NO"));
  h.click("Mapa: NO");
  EXPECT_EQ(h.saved()->optional.at("mods/mapa.jar"), true);
  // None of these look at busy; "Listo" closes the overlay.
  lock_state(h.app->shared)->busy = true;
  h.frame();
  h.click("Sombras: NO");
  EXPECT_EQ(h.saved()->optional.at("mods/sombras.jar"), true);
  EXPECT_FALSE(h.control("Cambiar").enabled);
  EXPECT_TRUE(h.control("Abrir").enabled);
  h.click("Listo");
  EXPECT_FALSE(h.app->show_options);
  EXPECT_TRUE(h.has("Opciones"));
}

// Within the height of `outer`: the rows may be a fraction of a point wider
// than the child window that clips them.
bool inside(const ImRect& outer, const ImRect& r) {
  return r.Min.y >= outer.Min.y && r.Max.y <= outer.Max.y;
}

// More optional mods than the window has room for, at the design size and at
// the minimum: the overlay stays in the window and its rows scroll.
TEST(Options, ADozenOptionalModsScrollUnderFixedControls) {
  for (const ImVec2 size : {ImVec2(960, 600), ImVec2(860, 540)}) {
    SCOPED_TRACE(size.x);
    AppHarness h(size);
    platform::set_env_var("CORVIND_PREVIEW", "options");
    h.start();
    {
      auto locked = lock_state(h.app->shared);
      for (int i = 1; i <= 12; ++i) {
        locked->optional_mods[format("mods/mod-{}{}.jar", i / 10, i % 10)] =
            Optional{format("Mod {}", i), format("Descripción {}", i), false};
      }
    }
    h.frames(3);
    const float s = ui_scale(size.x, size.y).s;
    const ImRect above_footer(0, 0, size.x, size.y - 30 * s);
    const ImRect listo = h.control("Listo").rect;
    EXPECT_TRUE(inside(above_footer, listo));
    EXPECT_TRUE(inside(above_footer, h.control("##ram").rect));
    const ImRect rows = h.control("##mods").rect;
    EXPECT_TRUE(inside(above_footer, rows));
    EXPECT_LT(rows.Max.y, listo.Min.y);
    EXPECT_TRUE(inside(rows, h.control("Mod 1: NO").rect));
    EXPECT_FALSE(inside(rows, h.control("Mod 12: NO").rect));

    // Clicking below the rows, where the hidden ones would lie, reaches none.
    h.click_at(ImVec2(rows.GetCenter().x, rows.Max.y + 1));
    EXPECT_TRUE(h.app->settings.optional.empty());

    // The wheel elsewhere moves nothing.
    const ImRect first = h.control("Mod 1: NO").rect;
    const ImRect ram = h.control("##ram").rect;
    h.wheel_at(h.control("##ram").rect.GetCenter(), -3);
    h.wheel_at(listo.GetCenter(), -3);
    EXPECT_EQ(h.control("Mod 1: NO").rect.Min.y, first.Min.y);
    EXPECT_EQ(h.control("Listo").rect.Min.y, listo.Min.y);

    // Over the rows it scrolls them, and only them, until the last shows.
    for (int i = 0; i < 20 && !inside(rows, h.control("Mod 12: NO").rect); ++i) {
      h.wheel_at(rows.GetCenter(), -1);
    }
    EXPECT_TRUE(inside(rows, h.control("Mod 12: NO").rect));
    EXPECT_LT(h.control("Mod 1: NO").rect.Min.y, first.Min.y);
    EXPECT_EQ(h.control("Listo").rect.Min.y, listo.Min.y);
    EXPECT_EQ(h.control("##ram").rect.Min.y, ram.Min.y);
    EXPECT_EQ(h.control("##mods").rect.Min.y, rows.Min.y);

    // The last row answers as any other: its tooltip, its toggle.
    h.point_at("Mod 12: NO");
    EXPECT_TRUE(h.tooltip_shows("Descripción 12"));
    h.click("Mod 12: NO");
    EXPECT_EQ(h.saved()->optional,
              (std::unordered_map<std::string, bool>{{"mods/mod-12.jar", true}}));
    EXPECT_TRUE(inside(rows, h.control("Mod 12: SI").rect));

    // Back up again; "Listo" closes the overlay.
    h.wheel_at(rows.GetCenter(), 20);
    EXPECT_EQ(h.control("Mod 1: NO").rect.Min.y, first.Min.y);
    h.click("Listo");
    EXPECT_FALSE(h.app->show_options);
  }
}

}  // namespace
}  // namespace corvind::ui
