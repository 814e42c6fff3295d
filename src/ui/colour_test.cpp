#include "ui/colour.h"

#include <gtest/gtest.h>

#include "ui/palette.h"

namespace corvind::ui {
namespace {

// What the design's toolkit puts on screen for a colour over `dst` (one channel):
// its premultiplied value plus what the alpha leaves of the background.
double design_result(std::uint8_t premultiplied, std::uint8_t a, double dst) {
  return premultiplied + dst * (1.0 - a / 255.0);
}

// What OpenGL gives for a converted colour.
double screen_result(const Colour& c, int channel, double dst) {
  const double v = (c.value >> (8 * channel)) & 0xFF;
  const double a = ((c.value >> 24) & 0xFF) / 255.0;
  return c.premultiplied ? v + dst * (1.0 - a) : v * a + dst * (1.0 - a);
}

TEST(ScreenColour, TranslucentPaletteColoursReachTheScreenAsDesigned) {
  struct Case {
    Rgba8 design;
    Rgba8 premultiplied;  // srgb(linear(c) * a), worked out independently
    Colour handed_over;
  };
  const Case cases[] = {
      {{12, 12, 14, 150}, {7, 7, 9, 150}, {IM_COL32(12, 12, 15, 150), false}},  // dark panel fill
      {{198, 198, 198, 225},
       {187, 187, 187, 225},
       {IM_COL32(212, 212, 212, 225), false}},                            // light panel fill
      {{0, 0, 0, 120}, {0, 0, 0, 120}, {IM_COL32(0, 0, 0, 120), false}},  // dark panel shadow
      {{0, 0, 0, 110}, {0, 0, 0, 110}, {IM_COL32(0, 0, 0, 110), false}},  // dark overlay
      // White at low alpha brightens more than straight alpha can: 110 / (40/255)
      // and 96 / (30/255) are far beyond 255, so these stay premultiplied.
      {{255, 255, 255, 40},
       {110, 110, 110, 40},
       {IM_COL32(110, 110, 110, 40), true}},                                       // dark highlight
      {{255, 255, 255, 30}, {96, 96, 96, 30}, {IM_COL32(96, 96, 96, 30), true}},   // light overlay
      {{85, 85, 85, 255}, {85, 85, 85, 255}, {IM_COL32(85, 85, 85, 255), false}},  // opaque: as is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(premultiply(c.design), c.premultiplied) << int(c.design.r) << "/" << int(c.design.a);
    const Colour got = screen_colour(c.design);
    EXPECT_EQ(got, c.handed_over) << int(c.design.r) << "/" << int(c.design.a);
    const std::uint8_t p[3] = {c.premultiplied.r, c.premultiplied.g, c.premultiplied.b};
    for (double dst : {0.0, 77.0, 128.0, 255.0}) {
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(screen_result(got, ch, dst), design_result(p[ch], c.design.a, dst), 0.5)
            << "channel " << ch << " over " << dst;
      }
    }
  }
}

TEST(ShadowOf, QuartersEachChannelAndIsOpaque) {
  struct Case {
    Rgba8 text, shadow;
  };
  const Case cases[] = {{{255, 255, 255}, {63, 63, 63}},
                        {{255, 255, 160}, {63, 63, 40}},
                        {{160, 160, 160}, {40, 40, 40}},
                        {{170, 170, 170, 100}, {42, 42, 42, 255}}};
  for (const auto& c : cases) EXPECT_EQ(shadow_of(c.text), c.shadow);
}

TEST(Palette, ThemesTakeTheirOwnColumn) {
  const Palette dark = palette(true);
  const Palette light = palette(false);
  EXPECT_TRUE(dark.text_shadow);
  EXPECT_FALSE(light.text_shadow);
  EXPECT_EQ(dark.panel_fill, screen_colour({12, 12, 14, 150}));
  EXPECT_EQ(light.panel_fill, screen_colour({198, 198, 198, 225}));
  EXPECT_EQ(dark.panel_light, screen_colour({255, 255, 255, 40}));
  EXPECT_EQ(light.panel_light, opaque(255, 255, 255));
  EXPECT_EQ(dark.panel_dark, screen_colour({0, 0, 0, 120}));
  EXPECT_EQ(light.panel_dark, opaque(85, 85, 85));
  EXPECT_EQ(dark.text, (Rgba8{255, 255, 255}));
  EXPECT_EQ(light.text, (Rgba8{63, 63, 63}));
  EXPECT_EQ(dark.text_dim, (Rgba8{170, 170, 170}));
  EXPECT_EQ(light.text_dim, (Rgba8{90, 90, 90}));
  EXPECT_EQ(dark.overlay, screen_colour({0, 0, 0, 110}));
  EXPECT_EQ(light.overlay, screen_colour({255, 255, 255, 30}));
  EXPECT_EQ(dark.error, (Rgba8{255, 85, 85}));
  EXPECT_EQ(light.error, (Rgba8{170, 0, 0}));
}

}  // namespace
}  // namespace corvind::ui
