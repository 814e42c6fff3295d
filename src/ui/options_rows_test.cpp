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

TEST(RowsShown, AllThatFitAsWholeRows) {
  // Rows 26 high with 6 under each but the last: n rows take 32 n - 6.
  struct Case {
    int count;
    float room;
    int shown;
  } cases[] = {
      {3, 90, 3},     // exactly 3 * 32 - 6
      {3, 89.9f, 2},  // a hair short: whole rows only
      {12, 165, 5},   // a dozen in the room left at 960 x 600
      {12, 10, 1},    // never less than one
      {2, 1000, 2},   // never more than there are
      {0, 100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_shown(c.count, c.room, 32, 6), c.shown) << c.count << " " << c.room;
  }
}

TEST(FirstRow, WholeRowsUpToTheLast) {
  EXPECT_EQ(first_row(0, 12, 5), 0);
  EXPECT_EQ(first_row(2.4f, 12, 5), 2);
  EXPECT_EQ(first_row(2.5f, 12, 5), 3);  // touchpad fractions add up
  EXPECT_EQ(first_row(30, 12, 5), 7);    // the last row at the bottom
  EXPECT_EQ(first_row(-3, 12, 5), 0);
  EXPECT_EQ(first_row(4, 3, 5), 0);  // all show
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
