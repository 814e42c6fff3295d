/*
 * Checks snapshot_of against hand-filled SharedState records. It checks which slots come across to
 * the UiSnapshot, that ad and event pictures keep the very same texture handles, and that the
 * one-shot slots stay in the record. It also checks how an event, with or without a picture and a
 * url, becomes an event name and an event ad.
 */
#include "ui/snapshot.h"

#include <gtest/gtest.h>

namespace corvind::ui {
namespace {

// Each call makes a separate texture with its own name, so the tests can tell pictures apart by
// comparing handles.
TextureHandle picture(const char* name) {
  auto t = std::make_shared<Texture>();
  t->name = name;
  return t;
}

TEST(UiSnapshot, CopiesTheSlotsDrawingNeeds) {
  SharedState s;
  s.busy = true;
  s.status = "Descargando...";
  s.progress = 0.25f;
  s.error = "fallo";
  s.device_code = DeviceCode{"ABCD-1234", "https://example.invalid/link"};
  // Only the right slot is filled, so the left one must come out empty.
  s.ads[1] = Ad{picture("ad-right"), "Servidor", "https://example.invalid/ad"};
  s.launched = true;
  s.redeemed_code = "CODE";
  const UiSnapshot snap = snapshot_of(s);
  EXPECT_TRUE(snap.busy);
  EXPECT_EQ(snap.status, "Descargando...");
  EXPECT_EQ(snap.progress, 0.25f);
  EXPECT_EQ(snap.error, "fallo");
  EXPECT_EQ(snap.device_code, s.device_code);
  EXPECT_FALSE(snap.ads[0]);
  ASSERT_TRUE(snap.ads[1]);
  EXPECT_EQ(snap.ads[1]->image, s.ads[1]->image);  // the same texture, shared
  EXPECT_EQ(snap.ads[1]->title, "Servidor");
  // One-shots stay where they are for the frame update to take.
  EXPECT_TRUE(s.launched);
  EXPECT_EQ(s.redeemed_code, "CODE");
}

TEST(UiSnapshot, EventNameAndEventAd) {
  struct Case {
    const char* what;
    bool active, with_picture, with_url;
    std::optional<std::string> name;
    std::optional<std::string> ad_url;  // none: no event ad
  };
  // An active event always yields its name. It yields an event ad only when it has a picture, and
  // then even without a url, in which case the ad's url is empty.
  const Case cases[] = {
      {"no active event", false, false, false, std::nullopt, std::nullopt},
      {"event without a picture", true, false, true, "Verano", std::nullopt},
      {"picture without a url", true, true, false, "Verano", ""},
      {"picture and url", true, true, true, "Verano", "https://example.invalid/e"},
  };
  for (const auto& c : cases) {
    SharedState s;
    if (c.active) {
      Event e;
      e.id = "summer";
      e.name = "Verano";
      if (c.with_url) e.url = "https://example.invalid/e";
      s.event.emplace(e, c.with_picture ? std::optional(picture("event-summer")) : std::nullopt);
    }
    const UiSnapshot snap = snapshot_of(s);
    EXPECT_EQ(snap.event_name, c.name) << c.what;
    ASSERT_EQ(snap.event_ad.has_value(), c.ad_url.has_value()) << c.what;
    if (c.ad_url) {
      EXPECT_EQ(snap.event_ad->url, *c.ad_url) << c.what;
      EXPECT_EQ(snap.event_ad->title, "Verano") << c.what;
      EXPECT_EQ(snap.event_ad->image, s.event->second) << c.what;
    }
  }
}

}  // namespace
}  // namespace corvind::ui
