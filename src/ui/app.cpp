/*
 * Builds the window's application object and starts the background work it relies on.
 * detached_jobs fills a Jobs record whose entries each run one worker on a detached thread.
 * app_new decodes the pictures, or takes those the host already made, and hands the video worker
 * the sending end of a bounded channel whose receiving end the App keeps. It then applies the
 * preview words and queues the start-up job. start_play copies the settings into a PlayJob and
 * marks the shared record busy under its lock before handing the job to the host.
 */
#include "ui/app.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "auth/device_code.h"
#include "core/endpoints.h"
#include "core/text.h"
#include "platform/platform.h"
#include "ui/assets.h"
#include "video/worker.h"

namespace corvind::ui {

// Nothing ever joins these threads. If a thread cannot be created, std::thread throws
// std::system_error, and the program ends after a message on stderr rather than leaving a job
// unstarted.
void spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::terminate();
  }
}

Jobs detached_jobs() {
  Jobs jobs;
  jobs.video = [](video::Sender<video::VideoFrame> frames) {
    // std::function needs a copyable callable: the move-only sender rides in a
    // shared box.
    auto box = std::make_shared<video::Sender<video::VideoFrame>>(std::move(frames));
    spawn_detached([box] { video::video_worker(std::move(*box)); });
  };
  jobs.startup = [](play::StartupJob job) {
    spawn_detached([job = std::move(job)]() mutable { play::startup_worker(std::move(job)); });
  };
  jobs.play = [](play::PlayJob job) {
    spawn_detached([job = std::move(job)]() mutable { play::play_worker(std::move(job)); });
  };
  jobs.skin = [](auth::SkinJob job) {
    spawn_detached([job = std::move(job)]() mutable { auth::skin_worker(std::move(job)); });
  };
  jobs.sign_in = [](GuiHandle gui, SharedHandle shared) {
    spawn_detached([gui = std::move(gui), shared = std::move(shared)] {
      // gui and shared are captured by value, so the thread holds its own handles.
      auth::device_code_login_worker(gui, shared);
    });
  };
  jobs.redeem = [](pack::RedeemJob job) {
    spawn_detached([job = std::move(job)]() mutable { pack::redeem_worker(std::move(job)); });
  };
  jobs.default_pack = [](pack::DefaultPackJob job) {
    spawn_detached([job = std::move(job)]() mutable { pack::default_pack_worker(std::move(job)); });
  };
  return jobs;
}

std::array<SocialLink, 3> social_links() {
  const Endpoints& e = endpoints();
  // The names match the icon textures of social_icons in the same order, so link i is drawn with
  // App::social_icons[i].
  return {{{"X", e.social_x}, {"GitHub", e.social_github}, {"Discord", e.social_discord}}};
}

bool autoplay_flag(std::span<const std::string> args) {
  for (const std::string& a : args) {
    // The comparison is exact and case-sensitive, and args[0] is checked like any other argument.
    if (a == "--autoplay") return true;
  }
  return false;
}

std::string preview_words() {
  auto value = platform::env_var("CORVIND_PREVIEW");
  // An unset or non-UTF-8 value gives empty text, in which apply_preview finds no word.
  if (!value || !is_valid_utf8(*value)) return {};
  return *value;
}

void apply_preview(App& app, std::string_view words) {
  // This is a plain substring search that respects case: "encode" opens the event dialog because
  // it contains "code", while "Options" does nothing.
  const auto has = [&](std::string_view w) { return words.find(w) != std::string_view::npos; };
  if (has("options")) app.show_options = true;
  if (has("light")) app.settings.dark = false;
  if (has("still")) app.settings.video = false;
  if (has("account")) app.settings.account = account::Offline{"Vandrelle"};
  if (has("code")) app.show_event_dialog = true;
  if (has("turn")) app.skin_yaw = 2.4f;
}

namespace {

TextureHandle load(Host& host, Texture t) {
  return create_texture(*host.gui, std::move(t));
}

}  // namespace

App app_new(Host& host, bool autoplay) {
  // Fonts: baked by the host for the window's scale before the first frame.
  StillBackground still = host.still ? std::move(*host.still) : still_background();
  host.still.reset();
  TextureHandle bg = load(host, std::move(still.sharp));
  TextureHandle bg_blur = load(host, std::move(still.blurred));

  Settings settings = load_settings();
  SharedHandle shared = make_shared_state();

  auto [sender, receiver] = video::bounded_channel<video::VideoFrame>(video::kVideoChannelCapacity);
  // The video worker gets its sender before the logo and icons are decoded, and it runs even when
  // the video setting is off.
  host.jobs.video(std::move(sender));

  WindowPictures pictures = host.pictures ? std::move(*host.pictures) : window_pictures();
  host.pictures.reset();
  TextureHandle logo = load(host, std::move(pictures.logo));
  std::array<TextureHandle, 3> icons;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    icons[i] = load(host, std::move(pictures.icons[i]));
  }

  App app{.bg_texture = std::move(bg),
          .bg_blur_texture = std::move(bg_blur),
          .logo_texture = std::move(logo),
          .social_icons = std::move(icons),
          .video_frames = std::move(receiver),
          .settings = std::move(settings),
          .shared = std::move(shared),
          .bg_aspect = still.aspect,
          .autoplay = autoplay};

  // Applied before the start-up job copies the settings and before the autoplay check, so a
  // preview account can start an autoplay run. Nothing is saved here.
  apply_preview(app, preview_words());

  host.jobs.startup(play::StartupJob{data_dir(app.settings.install_dir), app.settings.event_code,
                                     app.shared, host.gui});

  // An autoplay run never opens the folder dialog, and data_dir receives the install_dir even when
  // it is unset.
  if (autoplay && app.settings.account) start_play(app, host, true);
  return app;
}

std::unique_ptr<App> create_app(Host& host, bool autoplay) {
  return std::make_unique<App>(app_new(host, autoplay));
}

void start_play(App& app, Host& host, bool autoplay) {
  if (!app.settings.account) return;
  Account account = *app.settings.account;
  // The picked folder, or the per-user folder when the dialog is cancelled, is saved at once, so
  // the dialog appears only until a folder is stored.
  if (!autoplay && !app.settings.install_dir) {
    const std::filesystem::path fallback = user_dir();
    auto chosen = pick_install_dir(fallback, host.folder);
    app.settings.install_dir = chosen ? *chosen : fallback;
    save_settings(app.settings);
  }
  play::PlayJob job{data_dir(app.settings.install_dir),
                    std::move(account),
                    app.settings.event_code,
                    app.shared,
                    host.gui,
                    app.settings.optional,
                    app.settings.ram_mb,
                    autoplay};
  {
    // busy is set and the old error is cleared before the job exists, so the reset cannot
    // overwrite a report from this run.
    auto locked = lock_state(app.shared);
    locked->busy = true;
    locked->error.reset();
  }
  host.jobs.play(std::move(job));
}

}  // namespace corvind::ui
