/*
 * Tests the linked-in pictures and font. Each picture must decode at its expected size and PNG
 * colour type, and the background's first frame header must be baseline with three components.
 * Undecodable bytes must give nothing. The fonts must be baked at every layout size of each scale
 * and hold every code point the font provides.
 */
#include "ui/assets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/fonts.h"
#include "ui/testing/headless.h"

namespace corvind::ui {
namespace {

// PNG colour type: 4 grey with alpha, 6 RGBA.
int png_colour_type(AssetBytes png) {
  // Byte 25 comes after the 8-byte signature, the IHDR length and type (8 bytes), the width and
  // height (8 bytes) and the bit depth (1 byte): 8 + 8 + 8 + 1 = 25. Shorter input gives -1.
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
    // Every picture decodes to four bytes per pixel, so grey-with-alpha icons are expanded too: 96
    // x 96 x 4 = 36864.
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
    // Each segment is 0xFF, a marker byte and a big-endian length that counts itself but not the
    // two marker bytes, hence the step of 2 + length.
    const std::size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    // These are the start-of-frame markers of the range, leaving out three that are not frame
    // headers. The component count lies 9 bytes on: 2 for the marker, 2 for the length, 1 for the
    // precision, 2 for the height and 2 for the width.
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
  // A headless context with every glyph, at scale 1, for a 960 x 600 window.
  testing::HeadlessGui gui(ImVec2(960, 600), 1.0f, Glyphs::All);
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_EQ(mono_font_ttf().size(), 210192u);
  for (float s : {0.8f, 1.0f, 1.25f, 1.6f}) {
    gui.set_scale(s);
    EXPECT_FLOAT_EQ(baked_scale(), s);
    EXPECT_TRUE(baked_all_glyphs());
    // Texts, and the labels of the 26, 29.9, 30, 36, 39 and 25.5 point buttons.
    for (float points : {9.0f, 10.0f, 11.0f, 12.0f, 14.0f, 16.0f, 20.0f, 26.0f, 26 * 0.42f,
                         29.9f * 0.42f, 30 * 0.42f, 36 * 0.42f, 39 * 0.42f, 25.5f * 0.42f}) {
      const TextFont f = text_font(points * s);
      EXPECT_NEAR(f.font->FontSize, points * s, 1e-3f) << points << " at " << s;
      EXPECT_EQ(f.size, f.font->FontSize) << "drawn at its own size";
    }
    // The toolkit's default font is the embedded font at 14 s.
    EXPECT_FLOAT_EQ(atlas.Fonts[0]->FontSize, 14 * s);
    EXPECT_EQ(atlas.Fonts.Size, static_cast<int>(font_sizes(s).size()));
  }
  // bake_fonts reports whether it rebuilt the atlas: 1.6 is already baked, while 1.2 and 2.5 are
  // not.
  EXPECT_FALSE(bake_fonts(atlas, 1.6f));  // same scale: nothing to do
  EXPECT_TRUE(bake_fonts(atlas, 1.2f));
  EXPECT_TRUE(bake_fonts(atlas, 2.5f));  // clamped to the range...
  // 2.5 was clamped to 1.6, the top of the range.
  EXPECT_FLOAT_EQ(baked_scale(), 1.6f);
  EXPECT_FALSE(bake_fonts(atlas, 1.7f));  // ...so this is the same scale
  // Glyphs::All already holds Latin-1, so asking for less changes nothing.
  EXPECT_FALSE(bake_fonts(atlas, 1.6f, Glyphs::Latin1)) << "all glyphs hold Latin-1";
}

TEST(Fonts, EveryCodePointOfTheFontIsBakedAtEverySize) {
  const std::vector<ImWchar>& codes = font_code_points();
  const auto above = std::count_if(codes.begin(), codes.end(), [](ImWchar c) { return c > 0xFF; });
  EXPECT_EQ(above, 1285);  // Monocraft 4.2: Latin Extended, Greek, Cyrillic, symbols
  testing::HeadlessGui gui(ImVec2(960, 600), 1.0f, Glyphs::All);
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  for (const ImFont* font : atlas.Fonts) {
    for (ImWchar c : codes) {
      ASSERT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c << " at " << font->FontSize;
    }
    // One the font lacks (a CJK ideograph) shows the fallback glyph.
    EXPECT_EQ(font->FindGlyphNoFallback(0x4E00), nullptr);
    EXPECT_NE(font->FindGlyph(0x4E00), nullptr);
  }
  // A first atlas of Latin-1 alone holds the same glyphs up to U+00FF.
  ImFontAtlas latin;
  bake_fonts(latin, 1.0f, Glyphs::Latin1);
  EXPECT_NE(latin.Fonts[0]->FindGlyphNoFallback(U'ó'), nullptr);
  EXPECT_EQ(latin.Fonts[0]->FindGlyphNoFallback(0x0141), nullptr);
  // Index 3 at scale 1 in both atlases, so 'W' must measure the same whichever glyph range was
  // baked.
  const ImFontGlyph* here = latin.Fonts[3]->FindGlyphNoFallback('W');
  const ImFontGlyph* there = atlas.Fonts[3]->FindGlyphNoFallback('W');
  EXPECT_EQ(here->X1 - here->X0, there->X1 - there->X0);
  EXPECT_EQ(here->AdvanceX, there->AdvanceX);
}

}  // namespace
}  // namespace corvind::ui
