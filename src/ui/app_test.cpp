// The application object from start-up to a play run, driven frame by frame.
#include "ui/app.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"
#include "ui/testing/app_harness.h"

namespace corvind::ui {
namespace {

using testing::AppHarness;

// Only an argument equal to "--autoplay" byte for byte counts. A different case, a surrounding
// space, a value suffix or a leading stray byte each fail.
TEST(AutoplayFlag, OnlyTheExactArgument) {
  struct Case {
    std::vector<std::string> args;
    bool autoplay;
  } cases[] = {
      {{"corvind-launcher"}, false},
      {{"corvind-launcher", "--autoplay"}, true},
      {{"corvind-launcher", "x", "--autoplay", "y"}, true},
      {{"--autoplay"}, true},  // the program path is looked at too
      {{"corvind-launcher", "--Autoplay"}, false},
      {{"corvind-launcher", "--autoplay "}, false},
      {{"corvind-launcher", " --autoplay"}, false},
      {{"corvind-launcher", "--autoplay=1"}, false},
      {{"corvind-launcher", "\xff--autoplay"}, false},  // not UTF-8: skipped, no stop
  };
  for (const Case& c : cases)
    EXPECT_EQ(autoplay_flag(c.args), c.autoplay) << ::testing::PrintToString(c.args);
}

// Words are found as substrings with their case, so words run together all act, and a word inside
// a longer one still acts.
TEST(PreviewWords, SubstringsWithTheirCase) {
  struct Case {
    const char* words;
    bool options, dark, video, account, code;
    float yaw;
  } cases[] = {
      {"", false, true, true, false, false, 0.45f},
      {"options", true, true, true, false, false, 0.45f},
      {"Options", false, true, true, false, false, 0.45f},       // case counts
      {"lightstill", false, false, false, false, false, 0.45f},  // run together: both
      {"account,code", false, true, true, true, true, 0.45f},
      {"encode", false, true, true, false, true, 0.45f},  // inside a longer word
      {"turn", false, true, true, false, false, 2.4f},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, so every row starts from the defaults: dark on, video on, no
    // account and yaw 0.45.
    AppHarness h;
    h.start();
    apply_preview(*h.app, c.words);
    EXPECT_EQ(h.app->show_options, c.options) << c.words;
    EXPECT_EQ(h.app->settings.dark, c.dark) << c.words;
    EXPECT_EQ(h.app->settings.video, c.video) << c.words;
    EXPECT_EQ(h.app->settings.account.has_value(), c.account) << c.words;
    EXPECT_EQ(h.app->show_event_dialog, c.code) << c.words;
    EXPECT_EQ(h.app->skin_yaw, c.yaw) << c.words;
  }
}

// This is a first run with no stored settings. The textures carry their names and sizes, and
// nothing is written.
TEST(AppNew, FirstRunDefaultsAndNothingWritten) {
  AppHarness h;
  h.start();
  const App& app = *h.app;
  EXPECT_EQ(app.settings, Settings{});
  EXPECT_EQ(app.bg_texture->name, "bg");
  EXPECT_EQ(app.bg_texture->width, 1672);
  EXPECT_EQ(app.bg_blur_texture->name, "bg-blur");
  // The blurred copy has a quarter of the still's width: 1672 / 4 = 418.
  EXPECT_EQ(app.bg_blur_texture->width, 1672 / 4);
  EXPECT_FLOAT_EQ(app.bg_aspect, 1672.0f / 941.0f);
  EXPECT_EQ(app.logo_texture->name, "logo");
  EXPECT_EQ(app.social_icons[0]->name, "X");
  EXPECT_EQ(app.social_icons[1]->name, "GitHub");
  EXPECT_EQ(app.social_icons[2]->name, "Discord");
  EXPECT_EQ(app.card_height, 380.0f);
  EXPECT_EQ(app.next_frame_at, 0.0);
  // The video thread runs even with the video off; the start-up job gets the
  // per-user folder and no code; no play run.
  EXPECT_TRUE(h.jobs.video);
  ASSERT_EQ(h.jobs.startup.size(), 1u);
  // With no install folder stored, the start-up job gets the launcher folder under the harness's
  // per-user root.
  EXPECT_EQ(h.jobs.startup[0].data_dir, h.user.root / "CorvindLauncher");
  EXPECT_FALSE(h.jobs.startup[0].event_code);
  EXPECT_EQ(h.jobs.startup[0].shared, app.shared);
  EXPECT_TRUE(h.jobs.play.empty());
  EXPECT_FALSE(h.saved());
}

// A stored folder and code reach the start-up job unchanged. The light theme stays in memory until
// a change in the window saves the whole record.
TEST(AppNew, PreviewWordsActBeforeTheStartUpJobAndAreSavedLater) {
  AppHarness h;
  Settings stored;
  stored.install_dir = h.user.root / "Juegos" / "Corvind";
  stored.event_code = "SUMMER";
  h.write_settings(stored);
  platform::set_env_var("CORVIND_PREVIEW", "light");
  h.start();
  EXPECT_FALSE(h.app->settings.dark);
  ASSERT_EQ(h.jobs.startup.size(), 1u);
  EXPECT_EQ(h.jobs.startup[0].data_dir, *stored.install_dir);
  EXPECT_EQ(h.jobs.startup[0].event_code, "SUMMER");
  // saved() still reads the record written above, whose dark is the default true.
  EXPECT_TRUE(h.saved()->dark);  // nothing saved at start
  h.frame();
  h.click("##video");  // any change in the window saves the whole record
  EXPECT_FALSE(h.saved()->dark);
  EXPECT_FALSE(h.saved()->video);
}

// Without an account, autoplay starts nothing. With the preview account, it starts one run with no
// dialog and no stored folder.
TEST(AppNew, AutoplayStartsARunOnlyWithAnAccount) {
  {
    AppHarness h;
    h.start(true);
    EXPECT_TRUE(h.jobs.play.empty());
    // busy stays false because start_play returned before touching the shared record.
    EXPECT_FALSE(lock_state(h.app->shared)->busy);
  }
  {
    AppHarness h;
    platform::set_env_var("CORVIND_PREVIEW", "account");
    h.start(true);
    ASSERT_EQ(h.jobs.play.size(), 1u);
    const play::PlayJob& job = h.jobs.play[0];
    EXPECT_EQ(job.account, Account(account::Offline{"Vandrelle"}));
    EXPECT_TRUE(job.autoplay);
    EXPECT_EQ(job.data_dir, h.user.root / "CorvindLauncher");
    EXPECT_TRUE(h.picks.empty());               // no dialog
    EXPECT_FALSE(h.app->settings.install_dir);  // and no folder stored
    EXPECT_TRUE(lock_state(h.app->shared)->busy);
  }
}

TEST(StartPlay, AsksForTheFolderOnceAndCopiesTheSettings) {
  AppHarness h;
  Settings stored;
  stored.account = account::Offline{"Vandrelle"};
  stored.ram_mb = 6144;
  stored.optional = {{"mods/a.jar", false}};
  stored.event_code = "SUMMER";
  h.write_settings(stored);
  h.start();
  {
    auto locked = lock_state(h.app->shared);
    // An error left from an earlier run, which start_play must clear.
    locked->error = "el fallo anterior";
  }
  h.frame();
  // With no pick_answer the dialog is cancelled, so the per-user folder is used and saved before
  // the job is queued.
  h.click("Jugar");  // cancelled dialog: the per-user folder, saved at once
  const auto user_folder = h.user.root / "CorvindLauncher";
  ASSERT_EQ(h.picks.size(), 1u);
  EXPECT_EQ(h.picks[0], user_folder);
  EXPECT_EQ(h.saved()->install_dir, user_folder);
  ASSERT_EQ(h.jobs.play.size(), 1u);
  const play::PlayJob& job = h.jobs.play[0];
  EXPECT_EQ(job.data_dir, user_folder);
  EXPECT_EQ(job.account, *stored.account);
  EXPECT_EQ(job.event_code, "SUMMER");
  EXPECT_EQ(job.optional, stored.optional);
  EXPECT_EQ(job.ram_mb, 6144u);
  EXPECT_FALSE(job.autoplay);
  EXPECT_EQ(job.shared, h.app->shared);
  {
    auto locked = lock_state(h.app->shared);
    EXPECT_TRUE(locked->busy);
    EXPECT_FALSE(locked->error);
    // Clearing busy lets the next frame draw an enabled play button.
    locked->busy = false;  // the run ends
  }
  h.frame();
  h.pick_answer = h.user.root / "otra";
  // install_dir is stored now, so the new pick_answer is never asked for, and the second run
  // reuses the first folder.
  h.click("Jugar");  // a folder is set now: no second dialog
  EXPECT_EQ(h.picks.size(), 1u);
  ASSERT_EQ(h.jobs.play.size(), 2u);
  EXPECT_EQ(h.jobs.play[1].data_dir, user_folder);
}

// A folder picked in the dialog is both saved and given to the job as its data folder.
TEST(StartPlay, TheChosenFolderIsStored) {
  AppHarness h;
  Settings stored;
  stored.account = account::Offline{"Vandrelle"};
  h.write_settings(stored);
  h.pick_answer = h.user.root / "Juegos" / "Corvind";
  h.start();
  start_play(*h.app, h.host, false);
  EXPECT_EQ(h.saved()->install_dir, *h.pick_answer);
  ASSERT_EQ(h.jobs.play.size(), 1u);
  EXPECT_EQ(h.jobs.play[0].data_dir, *h.pick_answer);
}

// With no account there is no dialog, no job, no busy flag and no save.
TEST(StartPlay, WithoutAnAccountDoesNothing) {
  AppHarness h;
  h.start();
  start_play(*h.app, h.host, false);
  EXPECT_TRUE(h.picks.empty());
  EXPECT_TRUE(h.jobs.play.empty());
  EXPECT_FALSE(lock_state(h.app->shared)->busy);
  EXPECT_FALSE(h.saved());
}

}  // namespace
}  // namespace corvind::ui
