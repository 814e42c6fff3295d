// What the application object asks of the window around it: the jobs' side of
// the GUI context, the window commands (close, minimise, screenshot), repaints,
// the OpenGL textures behind texture records, the folder dialog, the shell's
// link opener and the way jobs are started. The GLFW host (window.h) fills it
// for the real window; tests fill it with recorders, so that the real App runs
// frame by frame without a window, without threads and without a dialog.
//
// GUI thread only, except `gui`, whose members any thread may call.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "auth/skin.h"
#include "core/gui_context.h"
#include "core/shared_state.h"
#include "pack/apply.h"
#include "play/run.h"
#include "play/startup.h"
#include "ui/assets.h"
#include "ui/install_dir.h"
#include "video/channel.h"
#include "video/frame.h"

namespace corvind::ui {

// How the window starts its jobs. The real ones each start a detached thread
// (detached_jobs); a thread that cannot be started stops the program.
struct Jobs {
  std::function<void(video::Sender<video::VideoFrame>)> video;
  std::function<void(play::StartupJob)> startup;
  std::function<void(play::PlayJob)> play;
  std::function<void(auth::SkinJob)> skin;
  std::function<void(GuiHandle, SharedHandle)> sign_in;
  std::function<void(pack::RedeemJob)> redeem;
  std::function<void(pack::DefaultPackJob)> default_pack;
};

Jobs detached_jobs();

// Runs `body` on a new detached thread; when none can be started, prints
// "failed to spawn thread" and stops the program.
void spawn_detached(std::function<void()> body);

struct Host {
  GuiHandle gui;  // handed to jobs

  std::function<void()> close;
  std::function<void()> minimise;
  std::function<void()> take_screenshot;  // delivered as `screenshot` to a later frame
  std::function<void()> repaint;          // run another frame at once
  std::function<void(double seconds)> repaint_after;
  // Ends the process at once (platform::exit_process), whatever else runs.
  std::function<void(int code)> exit;

  // The texture a draw list shows for a record, uploaded when new.
  std::function<ImTextureID(const TextureHandle&)> texture;
  // Gives an existing texture a new picture (same texture, new pixels).
  std::function<void(TextureHandle&, Texture)> replace_picture;

  // The desktop's folder picker and folder opener behind the install-folder
  // choice (unset members take the platform's), and the shell's link opener
  // (platform::open_url).
  FolderHooks folder;
  std::function<bool(const std::string&)> open_link;

  Jobs jobs;

  // The still background and its blurred copy when the window made them ahead
  // of app_new, while it was being created; app_new takes them. None: app_new
  // decodes them itself.
  std::optional<StillBackground> still;
  // The same for the logo and the social icons.
  std::optional<WindowPictures> pictures;

  // Input of the frame being drawn: the window's picture, once one that was
  // asked for has been read back. 8-bit RGBA, rows top to bottom.
  std::optional<Texture> screenshot;
};

}  // namespace corvind::ui
