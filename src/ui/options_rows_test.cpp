#include "ui/options_rows.h"

#include <gtest/gtest.h>

namespace corvind::ui {
namespace {

TEST(PanelRoom, BetweenTheLogoAndTheFooter) {
  // 960 x 600: the logo ends at 12 + 294 * 319 / 900, the footer begins at 570.
  const float logo_bottom = 12 + 294.0f * 319 / 900;
  const float mid = (logo_bottom + 570) / 2;
  EXPECT_FLOAT_EQ(panel_room(ImRect(0, 0, 960, 600), 1, mid), 570 - logo_bottom - 16);
  // An offset window of scale 0.5 (the room scales and moves with it).
  EXPECT_FLOAT_EQ(panel_room(ImRect(100, 50, 580, 350), 0.5f, 200), 2 * (335 - 4 - 200));
}

TEST(RowsViewport, TheRowsWhenTheyFitElseTheRoom) {
  struct Case {
    float rows, room, viewport;
  } cases[] = {
      {90, 200, 90},    // they fit: as high as they are
      {90, 90, 90},     // exactly
      {378, 165, 165},  // a dozen rows in the room left at 960 x 600
      {378, 10, 26},    // never under one row
      {20, 10, 20},     // ... nor over the rows
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(rows_viewport_height(c.rows, c.room, 26), c.viewport)
        << c.rows << " " << c.room;
  }
}

TEST(ScrollThumb, ProportionalAndFollowingTheScroll) {
  const ImRect track(10, 100, 12, 200);
  EXPECT_EQ(scroll_thumb(track, 100, 0, 8).GetHeight(), 0);  // all shows: no thumb
  const ImRect top = scroll_thumb(track, 400, 0, 8);
  EXPECT_FLOAT_EQ(top.Min.y, 100);
  EXPECT_FLOAT_EQ(top.Max.y, 125);  // a quarter shows
  EXPECT_FLOAT_EQ(top.Min.x, 10);
  EXPECT_FLOAT_EQ(top.Max.x, 12);
  const ImRect end = scroll_thumb(track, 400, 300, 8);
  EXPECT_FLOAT_EQ(end.Max.y, 200);
  EXPECT_FLOAT_EQ(scroll_thumb(track, 400, 150, 8).Min.y, 137.5f);
  EXPECT_FLOAT_EQ(scroll_thumb(track, 100000, 0, 8).GetHeight(), 8);  // never thinner
}

}  // namespace
}  // namespace corvind::ui
