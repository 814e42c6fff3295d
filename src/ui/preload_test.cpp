// The start-up work made ahead of the window is the work the window would
// otherwise do itself: the same icon, the same font atlas, the same still
// background, whichever thread made it.
#include "ui/preload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ui/fonts.h"
#include "ui/testing/app_harness.h"

namespace corvind::ui {
namespace {

struct AtlasPixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

AtlasPixels pixels_of(ImFontAtlas& atlas) {
  unsigned char* pixels = nullptr;
  AtlasPixels p;
  atlas.GetTexDataAsRGBA32(&pixels, &p.width, &p.height);
  p.rgba.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height * 4);
  return p;
}

void expect_as_made_here(Preload& made, float scale) {
  const auto icon = decode_picture(window_icon_png());
  ASSERT_TRUE(made.icon);
  EXPECT_EQ(made.icon->width, 256);
  EXPECT_EQ(made.icon->rgba, icon->rgba);

  ASSERT_TRUE(made.fonts);
  // The renderer's pixels are already made, not left to the GUI thread.
  EXPECT_NE(made.fonts->TexPixelsRGBA32, nullptr);
  EXPECT_FLOAT_EQ(made.fonts->Fonts[0]->FontSize, 14 * scale);
  ImFontAtlas here;
  bake_fonts(here, scale, Glyphs::Latin1);
  const AtlasPixels expected = pixels_of(here);
  const AtlasPixels got = pixels_of(*made.fonts);
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_TRUE(got.rgba == expected.rgba) << "the atlas differs from one baked on this thread";
  ASSERT_EQ(made.fonts->Fonts.Size, here.Fonts.Size);
  for (int i = 0; i < here.Fonts.Size; ++i) {
    EXPECT_FLOAT_EQ(made.fonts->Fonts[i]->FontSize, here.Fonts[i]->FontSize);
  }

  const StillBackground still = still_background();
  EXPECT_EQ(made.still.sharp.name, "bg");
  EXPECT_EQ(made.still.blurred.name, "bg-blur");
  EXPECT_EQ(made.still.sharp.width, 1672);
  EXPECT_EQ(made.still.sharp.height, 941);
  EXPECT_EQ(made.still.blurred.width, 1672 / 4);
  EXPECT_FLOAT_EQ(made.still.aspect, 1672.0f / 941.0f);
  EXPECT_TRUE(made.still.sharp.rgba == still.sharp.rgba);
  EXPECT_TRUE(made.still.blurred.rgba == still.blurred.rgba);
  EXPECT_EQ(made.still.sharp.filter, TextureFilter::Linear);
  EXPECT_EQ(made.still.blurred.filter, TextureFilter::Linear);

  const WindowPictures pictures = window_pictures();
  EXPECT_EQ(made.pictures.logo.name, "logo");
  EXPECT_EQ(made.pictures.logo.width, 900);
  EXPECT_TRUE(made.pictures.logo.rgba == pictures.logo.rgba);
  for (std::size_t i = 0; i < pictures.icons.size(); ++i) {
    EXPECT_EQ(made.pictures.icons[i].name, social_icons()[i].name);
    EXPECT_EQ(made.pictures.icons[i].width, 96);
    EXPECT_TRUE(made.pictures.icons[i].rgba == pictures.icons[i].rgba);
  }
}

TEST(Preload, OnItsOwnThreadMakesWhatTheWindowWouldMake) {
  for (float scale : {1.0f, 1.25f}) {
    std::future<Preload> preloading = start_preload(scale);
    Preload made = preloading.get();
    expect_as_made_here(made, scale);
  }
}

TEST(Preload, OnTheCallingThreadTheSame) {
  Preload made = make_preload(0.8f);
  expect_as_made_here(made, 0.8f);
}

TEST(Preload, TheWindowDrawsWithThePreloadedAtlas) {
  Preload made = make_preload(1.0f);
  ImGuiContext* context = ImGui::CreateContext(made.fonts.get());
  ImGui::SetCurrentContext(context);
  // Nothing to bake again at the same scale, and text is set in the baked fonts.
  EXPECT_FALSE(bake_fonts(*ImGui::GetIO().Fonts, 1.0f, Glyphs::Latin1));
  EXPECT_FLOAT_EQ(baked_scale(), 1.0f);
  EXPECT_FALSE(baked_all_glyphs());
  EXPECT_EQ(text_font(16.0f).font->ContainerAtlas, made.fonts.get());
  // Another size from the system: baked again into the same atlas.
  EXPECT_TRUE(bake_fonts(*ImGui::GetIO().Fonts, 1.25f, Glyphs::Latin1));
  EXPECT_FLOAT_EQ(text_font(20.0f).font->FontSize, 20.0f);
  // The rest of the font, made on a thread of its own, then installed.
  std::promise<void> done;
  const auto job = start_full_fonts(1.25f, [&done] { done.set_value(); });
  done.get_future().wait();
  std::optional<FontBake> bake = take_fonts(*job);
  ASSERT_TRUE(bake);
  EXPECT_FALSE(take_fonts(*job)) << "taken once";
  install_fonts(*ImGui::GetIO().Fonts, *bake);
  EXPECT_TRUE(baked_all_glyphs());
  EXPECT_NE(text_font(20.0f).font->FindGlyphNoFallback(0x0141), nullptr);  // Ł
  ImGui::DestroyContext(context);
  // The context did not own the atlas: it is still whole.
  EXPECT_FLOAT_EQ(made.fonts->Fonts[0]->FontSize, 14 * 1.25f);
}

TEST(Preload, AppNewTakesThePicturesItIsGiven) {
  testing::AppHarness h;
  video::RgbaImage sharp{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 7)};
  video::RgbaImage blurred{1, 1, std::vector<std::uint8_t>(4, 9)};
  h.host.still = StillBackground{texture_of("bg", sharp), texture_of("bg-blur", blurred), 2.0f};
  video::RgbaImage dot{1, 1, std::vector<std::uint8_t>(4, 5)};
  h.host.pictures =
      WindowPictures{texture_of("logo", {3, 1, std::vector<std::uint8_t>(3 * 4, 3)}),
                     {texture_of("X", dot), texture_of("GitHub", dot), texture_of("Discord", dot)}};
  h.start();
  EXPECT_EQ(h.app->bg_texture->width, 4);
  EXPECT_EQ(h.app->bg_texture->rgba, sharp.rgba);
  EXPECT_EQ(h.app->bg_blur_texture->rgba, blurred.rgba);
  EXPECT_FLOAT_EQ(h.app->bg_aspect, 2.0f);
  EXPECT_EQ(h.app->logo_texture->width, 3);
  EXPECT_EQ(h.app->social_icons[2]->name, "Discord");
  EXPECT_EQ(h.app->social_icons[2]->rgba, dot.rgba);
  EXPECT_FALSE(h.host.still);  // taken, not kept twice
  EXPECT_FALSE(h.host.pictures);
}

}  // namespace
}  // namespace corvind::ui
