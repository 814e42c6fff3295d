// The application object: everything the window keeps from frame to frame,
// built once when the window opens (app_new), and the start of a play run.
//
// The App lives on the GUI thread only and never leaves it: jobs get copies of
// what they need and a handle to the shared record, and report only through
// it. app_new never writes launcher.json and never waits for a job; start_play
// writes it only when it has just asked for the install folder.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/gui_context.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "ui/assets.h"
#include "ui/host.h"
#include "video/channel.h"
#include "video/frame.h"

namespace corvind::ui {

inline constexpr std::string_view kWindowTitle = "Corvind Launcher v0.0.4";
inline constexpr int kWindowWidth = 960, kWindowHeight = 600;
inline constexpr int kMinWindowWidth = 860, kMinWindowHeight = 540;

struct SocialLink {
  const char* name;  // also its icon texture's name
  std::string url;
};
// X, GitHub, Discord, with the addresses of the endpoints record.
std::array<SocialLink, 3> social_links();

struct App {
  TextureHandle bg_texture;       // "bg": the still picture, later the video's
  TextureHandle bg_blur_texture;  // "bg-blur": the blurred copy of the same
  TextureHandle logo_texture;
  std::array<TextureHandle, 3> social_icons;  // in social_links order
  video::Receiver<video::VideoFrame> video_frames;
  std::string offline_name;
  std::string event_code_input;
  std::string skin_key;  // name the last skin fetch was started for
  Settings settings;     // the GUI thread is its only writer
  SharedHandle shared;
  double next_frame_at = 0.0;  // seconds of the GUI clock
  float bg_aspect = 1672.0f / 941.0f;
  float card_height = 380.0f;
  float skin_yaw = 0.45f;
  bool show_options = false;
  float options_scroll = 0.0f;  // optional-mod rows scrolled past in the overlay
  bool show_event_dialog = false;
  bool autoplay = false;
};

// True when one argument, the program path included, is exactly "--autoplay".
bool autoplay_flag(std::span<const std::string> args);

// The preview words of CORVIND_PREVIEW, each found anywhere in `words`.
void apply_preview(App& app, std::string_view words);
// CORVIND_PREVIEW's value, or empty text when it is unset or not UTF-8.
std::string preview_words();

// Builds the App in the order the start-up needs: the video thread runs
// before the logo is decoded, and the preview words act before the start-up
// job copies the settings. The host bakes the fonts before it is called.
App app_new(Host& host, bool autoplay);
std::unique_ptr<App> create_app(Host& host, bool autoplay);

// Starts a play run for the saved account (none: nothing happens). Without
// `autoplay` and without an install folder it asks for one first (a cancelled
// dialog gives the per-user folder) and saves launcher.json.
void start_play(App& app, Host& host, bool autoplay);

}  // namespace corvind::ui
