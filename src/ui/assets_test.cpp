#include "ui/assets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/fonts.h"
#include "ui/testing/headless.h"

namespace corvind::ui {
namespace {

// PNG colour type: 4 grey with alpha, 6 RGBA.
int png_colour_type(AssetBytes png) {
  return png.size() > 25 ? png[25] : -1;
}

TEST(EmbeddedAssets, PicturesDecodeAtTheirSizes) {
  struct Case {
    const char* what;
    AssetBytes bytes;
    int width, height, colour_type;
  };
  const Case cases[] = {
      {"window icon", window_icon_png(), 256, 256, 6},
      {"logo", logo_png(), 900, 319, 6},
      {"X", social_icons()[0].png, 96, 96, 4},
      {"GitHub", social_icons()[1].png, 96, 96, 4},
      {"Discord", social_icons()[2].png, 96, 96, 6},
      {"still background", still_background_jpeg(), 1672, 941, -1},
  };
  for (const auto& c : cases) {
    const auto picture = decode_picture(c.bytes);
    ASSERT_TRUE(picture) << c.what;
    EXPECT_EQ(picture->width, c.width) << c.what;
    EXPECT_EQ(picture->height, c.height) << c.what;
    EXPECT_EQ(picture->rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4) << c.what;
    if (c.colour_type >= 0) {
      EXPECT_EQ(png_colour_type(c.bytes), c.colour_type) << c.what;
    }
  }
  EXPECT_STREQ(social_icons()[0].name, "X");
  EXPECT_STREQ(social_icons()[1].name, "GitHub");
  EXPECT_STREQ(social_icons()[2].name, "Discord");
}

TEST(EmbeddedAssets, StillBackgroundIsABaselineJpegOfThreeComponents) {
  const AssetBytes jpeg = still_background_jpeg();
  std::size_t at = 2;  // walk the markers up to the frame header
  int components = 0, marker = 0;
  while (at + 4 < jpeg.size() && jpeg[at] == 0xFF) {
    marker = jpeg[at + 1];
    const std::size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      components = jpeg[at + 9];
      break;
    }
    at += 2 + length;
  }
  EXPECT_EQ(marker, 0xC0);  // baseline DCT
  EXPECT_EQ(components, 3);
}

TEST(EmbeddedAssets, UndecodableBytesGiveNothing) {
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  EXPECT_FALSE(decode_picture(AssetBytes(junk)));
  EXPECT_FALSE(decode_picture(AssetBytes()));
}

TEST(Fonts, BakedAtTheLayoutSizesOfTheCurrentScale) {
  testing::HeadlessGui gui(ImVec2(960, 600), 1.0f);
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_EQ(mono_font_ttf().size(), 210192u);
  for (float s : {0.8f, 1.0f, 1.25f, 1.6f}) {
    gui.set_scale(s);
    EXPECT_FLOAT_EQ(baked_scale(), s);
    for (float points : {9.0f, 10.0f, 12.0f, 16.0f, 26.0f, 26 * 0.42f}) {
      EXPECT_FLOAT_EQ(mono_font(points * s)->FontSize, points * s) << points << " at " << s;
    }
    // The toolkit's default font is the embedded font at 14 s.
    EXPECT_FLOAT_EQ(atlas.Fonts[0]->FontSize, 14 * s);
    EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(U'ó') != nullptr, true);
  }
  EXPECT_FALSE(bake_fonts(atlas, 1.6f));  // same scale: nothing to do
  EXPECT_TRUE(bake_fonts(atlas, 1.2f));
  EXPECT_TRUE(bake_fonts(atlas, 2.5f));  // clamped to the range...
  EXPECT_FLOAT_EQ(baked_scale(), 1.6f);
  EXPECT_FALSE(bake_fonts(atlas, 1.7f));  // ...so this is the same scale
}

}  // namespace
}  // namespace corvind::ui
