// The start-up work in this process. None of these cases may replace the
// running program: every published executable here is unreachable, so even a
// wrong decision cannot get as far as a replacement (the real replacement and
// restart are tested on a program of their own, in tests/e2e).
#include "play/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/file_read.h"
#include "core/testing/gui_recorder.h"
#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "platform/platform.h"
#include "world/auth_world.h"
#include "world/launcher_world.h"
#include "world/pack_world.h"
#include "world/scoped_world.h"

namespace corvind::play {
namespace {

namespace fs = std::filesystem;

using world::pack_with_optional;

// Each case gets its own world, a temporary folder and a fresh SharedState marked busy; `shown`
// records the status text at every repaint the recorder sees, so a test can check both the order
// of the status lines and how many frames were asked for.
struct Startup : ::testing::Test {
  world::ScopedWorld world;
  corvind::testing::TempDir dir{"startup"};
  fs::path data = dir.root / "Corvind";
  SharedHandle shared = make_shared_state();
  std::shared_ptr<corvind::testing::GuiRecorder> recorder =
      std::make_shared<corvind::testing::GuiRecorder>();
  GuiHandle gui = corvind::testing::recording_gui(recorder);
  std::vector<std::string> shown;  // the status text at each repaint
  // Never routed unless a test routes it, so a download of it fails with a 404 and can never reach
  // a replacement.
  const std::string unreachable = "/launcher/download/never-served.exe";

  // APPDATA points into the temporary folder, where TearDown looks for launcher-update.tmp, and
  // CORVIND_SHOT is cleared so that the self-update runs unless a test sets it.
  void SetUp() override {
    ASSERT_TRUE(world);
    platform::set_env_var("APPDATA", path_text(dir.root / "AppData"));
    platform::set_env_var("CORVIND_SHOT", std::nullopt);
    // The status is read under the lock at each repaint, which works because startup asks for its
    // frame only after its own lock is released.
    recorder->on_repaint = [this] { shown.push_back(lock_state(shared)->status); };
    auto s = lock_state(shared);
    s->busy = true;  // a play run may be going on; the start-up work leaves it be
  }
  // Startup must never touch `busy` or `error`, and it removes the temporary file after every
  // update attempt, so each case ends with both flags as SetUp left them and with no
  // launcher-update.tmp.
  void TearDown() override {
    platform::set_env_var("APPDATA", std::nullopt);
    platform::set_env_var("CORVIND_SHOT", std::nullopt);
    auto s = lock_state(shared);
    EXPECT_TRUE(s->busy);
    EXPECT_FALSE(s->error);
    EXPECT_FALSE(fs::exists(dir.root / "AppData" / "CorvindLauncher" / "launcher-update.tmp"));
  }
  void latest(const std::string& body) {
    world->file(std::string(world::kLatestPath), body, "application/json");
  }
  // Runs the worker on the test thread, so every request and repaint has finished by the time it
  // returns.
  void run(std::optional<std::string> code = std::nullopt) {
    startup_worker({data, std::move(code), shared, gui});
  }
  std::string status() { return lock_state(shared)->status; }
};

// Each body makes self_update return before it takes the lock: no answer, not JSON, not an object,
// the running version, no digest, a digest under another platform's key, a non-string url or
// version, or a null digest. None of them shows a status or requests the executable, and each
// fetches latest.json exactly once.
TEST_F(Startup, ManifestsThatAskForNoUpdateShowNothing) {
  const std::string url = world->url(unreachable);
  const std::string sha = std::string(64, 'a');
  // The empty body comes first, before any case has served latest.json.
  const std::string cases[] = {
      "",  // not served: see below
      "not json",
      "[]",
      R"({"version":"0.0.4","windows":")" + url + R"(","windows_sha256":")" + sha + R"("})",
      R"({"version":"0.0.5","windows":")" + url + R"("})",
      R"({"version":"0.0.5","windows":")" + url + R"(","linux_sha256":")" + sha + R"("})",
      R"({"version":"0.0.5","windows":5,"windows_sha256":")" + sha + R"("})",
      R"({"version":5,"windows":")" + url + R"(","windows_sha256":")" + sha + R"("})",
      R"({"version":"0.0.5","windows":")" + url + R"(","windows_sha256":null})",
  };
  for (const std::string& body : cases) {
    SCOPED_TRACE(body);
    world->clear_requests();
    if (!body.empty()) latest(body);
    run();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(world->count(unreachable), 0u);
    EXPECT_EQ(world->count(world::kLatestPath), 1u);
  }
}

// A newer version with a digest makes the launcher take the lock and fetch the executable, which
// answers 404; the HTTP error text follows the fixed prefix.
TEST_F(Startup, AFailedDownloadIsShownAsTheStatus) {
  latest(R"({"version":"0.0.5","windows":")" + world->url(unreachable) + R"(","windows_sha256":")" +
         std::string(64, 'a') + R"("})");
  run();
  EXPECT_EQ(status(), "No se pudo actualizar el launcher: HTTP 404: Not Found");
  // Neither the ads nor the pack answer here, so the failure asks for its own
  // frame: with the video off nothing else would draw it.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Actualizando launcher a v0.0.5...",
                                      "No se pudo actualizar el launcher: HTTP 404: Not Found"}));
  // Exactly one request: nothing retries, and the running file's digest is compared with the
  // published one without any download.
  EXPECT_EQ(world->count(unreachable), 1u);
}

// A version of 17,000 characters and a 30 KB error page reach the status line
// as one bounded line each.
TEST_F(Startup, LongAnswersAreShownAsOneBoundedLine) {
  // Each step appends "-beta" and a two-byte ñ, so the version grows well past any status width;
  // the page adds CRLF line breaks as well.
  std::string version = "0.0.5";
  while (version.size() < 17000) version += "-beta\u00f1";
  std::string page = "<!DOCTYPE html>\n<html>\n<head><title>404 Not Found</title></head>\n<body>\n";
  while (page.size() < 30000) page += "  <p>No hay nada aqu\xC3\xAD</p>\r\n";
  world->route("GET", unreachable,
               [page](const world::Request&) { return world::text_reply(404, page, "text/html"); });
  latest(R"({"version":")" + version + R"(","windows":")" + world->url(unreachable) +
         R"(","windows_sha256":")" + std::string(64, 'a') + R"("})");
  run();
  ASSERT_EQ(shown.size(), 2u);
  for (const std::string& text : shown) {
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so the ñ counts once
    // against kUserTextChars.
    const auto chars = std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(static_cast<std::size_t>(chars), kUserTextChars) << text;
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("...")) << text;
  }
  EXPECT_TRUE(shown[0].starts_with("Actualizando launcher a v0.0.5-beta\xC3\xB1-beta")) << shown[0];
  EXPECT_TRUE(
      shown[1].starts_with("No se pudo actualizar el launcher: HTTP 404: <!DOCTYPE html> "
                           "<html> <head><title>404 Not Found</title></head>"))
      << shown[1];
  EXPECT_EQ(status(), shown[1]);
}

// Any value of the variable, the empty one included.
TEST_F(Startup, WithCorvindShotTheUpdateIsSkippedAndTheRestLoads) {
  // The update is skipped only because the variable is present, so an empty value must also skip
  // it, and latest.json is then never fetched.
  platform::set_env_var("CORVIND_SHOT", "");
  latest(R"({"version":"0.0.5","windows":")" + world->url(unreachable) + R"(","windows_sha256":")" +
         std::string(64, 'a') + R"("})");
  world::serve_ads(*world);
  world::serve_pack_files(*world, pack_with_optional("default-mod"));
  run();
  EXPECT_EQ(world->count(world::kLatestPath), 0u);
  EXPECT_EQ(status(), "");
  auto s = lock_state(shared);
  ASSERT_TRUE(s->ads[0] && s->ads[1]);
  EXPECT_EQ(s->ads[0]->title, "Servidor de temporada");
  EXPECT_EQ(s->ads[1]->url, "https://corvind.invalid/discord");
  EXPECT_THAT(s->optional_mods, ::testing::ElementsAre(::testing::Key("mods/default-mod.jar")));
}

// Before each case both slots hold a placeholder titled "antes", so a slot that load_ads skips can
// be told apart from one it wrote with empty fields.
TEST_F(Startup, AdSlots) {
  const std::string picture = world->url("/ads/picture.png");
  world->file("/ads/picture.png", world::skin_png(world::SkinModel::Classic), "image/png");
  world->file("/ads/not-a-picture.png", "GIF89a but not really");
  // A BMP written by ImageMagick, 7 x 5: served as any picture is.
  const auto bmp = read_file(fs::path(CORVIND_FIXTURES) / "pictures" / "v5-argb32.bmp");
  ASSERT_TRUE(bmp);
  world->file("/ads/picture.bmp", *bmp, "image/bmp");
  // `set` false means the placeholder must survive; otherwise the slot must match the other fields
  // exactly.
  struct Slot {
    bool set;  // false: left as it was
    bool image = false;
    std::string title, url;
    int width = 64;  // of the picture
  };
  struct Case {
    const char* name;
    std::optional<std::string> body;  // none: ads.json unreachable
    Slot left, right;
    // ads.json that answers, whatever its shape, gives the one repaint at the end of load_ads; an
    // unreachable one returns before it and gives none.
    std::size_t repaints;
  };
  // A non-object value such as 5 still fills its slot with an empty Ad, since each field lookup
  // fails, while null leaves the slot alone; a top-level array stops before either slot.
  const Case cases[] = {
      {"only right",
       R"({"right":{"image":")" + picture + R"(","title":"Derecha","url":"https://x.invalid/r"}})",
       {false},
       {true, true, "Derecha", "https://x.invalid/r"},
       1},
      {"BMP pictures",
       R"({"left":{"image":")" + world->url("/ads/picture.bmp") +
           R"(","title":"BMP"},"right":{"image":")" + world->url("/ads/picture.bmp") + R"("}})",
       {true, true, "BMP", "", 7},
       {true, true, "", "", 7},
       1},
      {"a number and a null", R"({"left":5,"right":null})", {true, false, "", ""}, {false}, 1},
      {"pictures that fail, fields of other types",
       R"({"left":{"image":")" + world->url("/ads/missing.png") +
           R"(","title":"Izquierda","url":7},"right":{"image":")" +
           world->url("/ads/not-a-picture.png") + R"(","title":["x"]}})",
       {true, false, "Izquierda", ""},
       {true, false, "", ""},
       1},
      {"not an object", "[1,2]", {false}, {false}, 1},
      {"a title of 20,000 characters",
       R"({"left":{"title":")" + std::string(20000, 'x') + R"("}})",
       {true, false, one_line(std::string(20000, 'x')), ""},
       {false},
       1},
      {"unreachable", std::nullopt, {false}, {false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.body)
      world->file(std::string(world::kAdsPath), *c.body, "application/json");
    else
      world->route("GET", std::string(world::kAdsPath),
                   [](const world::Request&) { return world::text_reply(500, "down"); });
    {
      auto s = lock_state(shared);
      // Set under the lock and released before run, which takes the same lock.
      s->ads[0] = s->ads[1] = Ad{std::nullopt, "antes", "https://x.invalid/antes"};
    }
    shown.clear();
    run();
    auto s = lock_state(shared);
    const std::pair<const Slot*, const char*> slots[] = {{&c.left, "ad-left"},
                                                         {&c.right, "ad-right"}};
    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(slots[i].second);
      const Slot& want = *slots[i].first;
      ASSERT_TRUE(s->ads[i]);
      const Ad& ad = *s->ads[i];
      if (!want.set) {
        EXPECT_EQ(ad.title, "antes");
        continue;
      }
      EXPECT_EQ(ad.title, want.title);
      EXPECT_EQ(ad.url, want.url);
      ASSERT_EQ(ad.image.has_value(), want.image);
      if (want.image) {
        // The texture name is "ad-" plus the slot's key.
        EXPECT_EQ((*ad.image)->name, slots[i].second);
        EXPECT_EQ((*ad.image)->width, want.width);
      }
    }
    // No latest.json or pack is served here, so neither the self-update nor the pack restore asks
    // for a frame.
    EXPECT_EQ(shown.size(), c.repaints);  // no pack is served: only the ads repaint
  }
}

// Three start-ups on one state: no code gives the default pack's optional mods and no event; a
// code that redeems applies its event and lists that pack's mods; a code that no longer redeems
// writes nothing.
TEST_F(Startup, TheSavedPackChoiceIsRestored) {
  world::serve_pack_files(*world, pack_with_optional("default-mod"));
  world::serve_pack_files(*world, pack_with_optional("event-mod"), "/ev/summer/");
  Event summer{"summer", "Verano", {}, {}, {}, {}, {}};
  summer.pack.url = world->url("/ev/summer/pack.toml");
  world::serve_redeem(*world, {{"VERANO", world::event_reply(summer)}});
  const auto listed = [this] {
    std::vector<std::string> out;
    for (const auto& [path, optional] : lock_state(shared)->optional_mods) out.push_back(path);
    return out;
  };

  run();
  EXPECT_THAT(listed(), ::testing::ElementsAre("mods/default-mod.jar"));
  EXPECT_FALSE(lock_state(shared)->event);

  // Cleared between runs so that each list holds only what the latest run wrote.
  lock_state(shared)->optional_mods.clear();
  run("VERANO");
  EXPECT_THAT(listed(), ::testing::ElementsAre("mods/event-mod.jar"));
  ASSERT_TRUE(lock_state(shared)->event);
  EXPECT_EQ(lock_state(shared)->event->first, summer);

  lock_state(shared)->optional_mods.clear();
  // The event from the previous run is removed so that the last run can be seen to leave none.
  lock_state(shared)->event.reset();
  run("CADUCADO");
  EXPECT_THAT(listed(), ::testing::IsEmpty());
  EXPECT_FALSE(lock_state(shared)->event);
  // A failed redemption is not reported; nothing reaches the status line.
  EXPECT_EQ(status(), "");
}

}  // namespace
}  // namespace corvind::play
