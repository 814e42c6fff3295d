/*
 * Runs one GUI frame. It first takes the one-shot results that jobs posted to the shared state,
 * under its lock, and saves them to the settings. A launch closes or minimises the window. A
 * change of account name starts a skin job, and due background video frames are swapped into the
 * textures. An environment variable can switch to screenshot mode, which captures a frame, writes
 * it and exits. Otherwise it draws the whole viewport as one borderless window. It also holds the
 * screenshot encoders and the widget style.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "core/text.h"
#include "platform/platform.h"
#include "ui/assets.h"
#include "ui/frame.h"

namespace corvind::ui {

// Taking the max stops a late frame from chasing missed slots. When now is past next_frame_at +
// kPicturePeriod, the next picture is due now rather than in a burst of catch-up frames.
double next_picture_at(double next_frame_at, double now) {
  return std::max(next_frame_at + kPicturePeriod, now);
}

double repaint_delay(double next_frame_at, double now) {
  // The delay is clamped between kShortestRepaint and kPicturePeriod. An overdue frame (negative
  // difference) repaints after kShortestRepaint.
  return std::min(std::max(kShortestRepaint, next_frame_at - now), kPicturePeriod);
}

ImageFormat screenshot_format(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // extension() keeps the leading dot; ".PNG" becomes "png" below, and a path without an extension
  // gives None.
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "png" || ext == "apng") return ImageFormat::Png;
  if (ext == "jpg" || ext == "jpeg" || ext == "jfif") return ImageFormat::Jpeg;
  if (ext == "bmp") return ImageFormat::Bmp;
  return ImageFormat::None;
}

bool write_screenshot(const std::filesystem::path& path, const Texture& picture) {
  const ImageFormat format = screenshot_format(path);
  if (format == ImageFormat::None || picture.width <= 0 || picture.height <= 0) return false;
  std::string bytes;
  // The stb writers call this sink repeatedly. The encoded bytes are gathered in memory so that
  // the file is opened only after encoding succeeds.
  const auto sink = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  const int w = picture.width, h = picture.height;
  const void* pixels = picture.rgba.data();
  int ok = 0;
  switch (format) {
    case ImageFormat::Png:
      // The stride is w × 4 because the pixels are tightly packed RGBA.
      ok = stbi_write_png_to_func(sink, &bytes, w, h, 4, pixels, w * 4);
      break;
    case ImageFormat::Jpeg:
      // 90 is the JPEG quality argument.
      ok = stbi_write_jpg_to_func(sink, &bytes, w, h, 4, pixels, 90);
      break;
    case ImageFormat::Bmp:
      ok = stbi_write_bmp_to_func(sink, &bytes, w, h, 4, pixels);
      break;
    case ImageFormat::None:
      break;
  }
  if (!ok) return false;
  // Written in place, no folder made: a path that cannot be written gives no file.
  std::FILE* file = platform::open_for_write(path, false, nullptr);
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // A failing fclose also counts as failure, since buffered bytes may only be written at close.
  return std::fclose(file) == 0 && written;
}

void apply_widget_style(ImGuiStyle& style) {
  // Resetting to the defaults first means the overrides below do not pile up across the per-frame
  // calls.
  style = ImGuiStyle();
  ImGui::StyleColorsDark(&style);
  const ImVec4 black(0, 0, 0, 1);
  style.Colors[ImGuiCol_FrameBg] = black;
  style.Colors[ImGuiCol_FrameBgHovered] = black;
  style.Colors[ImGuiCol_FrameBgActive] = black;
  style.Colors[ImGuiCol_Border] = ImVec4(160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1);
  style.Colors[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  style.Colors[ImGuiCol_TextSelectedBg] = ImVec4(0, 0, 160 / 255.0f, 1);
  style.Colors[ImGuiCol_Text] = ImVec4(1, 1, 1, 1);  // also the text cursor (text_field)
  style.FrameBorderSize = 2.0f;
  style.FrameRounding = 0.0f;
  style.GrabRounding = 0.0f;
}

namespace {

struct Taken {
  UiSnapshot snapshot;
  bool launched = false;
};

Taken take_from_shared(App& app) {
  // The lock is held until this function returns, so taking the one-shots and the snapshot is one
  // step.
  auto locked = lock_state(app.shared);
  // launcher.json is written under the lock: the one-shots reach the file in
  // the order the jobs posted them.
  if (auto account = take_signed_in(*locked)) {
    app.settings.account = std::move(*account);
    save_settings(app.settings);
  }
  if (auto code = take_redeemed_code(*locked)) {
    app.settings.event_code = std::move(*code);
    save_settings(app.settings);
    // A redeemed code also closes the event dialog.
    app.show_event_dialog = false;
  }
  Taken taken;
  taken.snapshot = snapshot_of(*locked);
  // take_launched consumes the flag, so each launch is acted on once.
  taken.launched = take_launched(*locked);
  return taken;
}

void pace_video(App& app, Host& host, double now) {
  // At most one video frame is taken per update, and only once it is due.
  if (now >= app.next_frame_at) {
    if (auto frame = app.video_frames.try_receive()) {
      app.bg_aspect =
          static_cast<float>(frame->sharp.width) / static_cast<float>(frame->sharp.height);
      host.replace_picture(app.bg_texture, texture_of("bg", std::move(frame->sharp)));
      host.replace_picture(app.bg_blur_texture, texture_of("bg-blur", std::move(frame->blurred)));
      app.next_frame_at = next_picture_at(app.next_frame_at, now);
    }
  }
  // A repaint is scheduled even when no frame arrived, so the loop wakes for the next one.
  host.repaint_after(repaint_delay(app.next_frame_at, now));
}

// True when the frame must not be drawn (the process is ending).
bool screenshot_mode(Host& host, double now) {
  const auto path = platform::env_var("CORVIND_SHOT");
  // Screenshot mode needs the variable set and valid UTF-8. The bytes then go through u8string so
  // that non-ASCII paths survive.
  if (!path || !is_valid_utf8(*path)) return false;
  // A screenshot captured on an earlier frame is written, and then the process exits.
  if (host.screenshot) {
    write_screenshot(std::filesystem::path(std::u8string(path->begin(), path->end())),
                     *host.screenshot);
    host.exit(0);
    return true;
  }
  // Until kScreenshotDelay has passed, only repaints are requested, which keeps frames coming.
  // After that, a screenshot is requested, and it shows up in host.screenshot on a later frame.
  if (now > kScreenshotDelay) host.take_screenshot();
  host.repaint();
  return false;
}

}  // namespace

void update(App& app, Host& host) {
  Taken taken = take_from_shared(app);
  if (taken.launched) {
    if (app.autoplay) {
      host.close();
    } else {
      host.minimise();
    }
  }
  // Comparing with skin_key starts the skin job only when the account name changes, not on every
  // frame.
  if (app.settings.account && account_name(*app.settings.account) != app.skin_key) {
    app.skin_key = account_name(*app.settings.account);
    host.jobs.skin(auth::SkinJob{*app.settings.account, host.gui, app.shared});
  }
  const double now = ImGui::GetTime();
  if (app.settings.video) pace_video(app, host, now);
  // Drawing is skipped when the process is about to exit.
  if (screenshot_mode(host, now)) return;

  const Palette& theme = palette(app.settings.dark);
  apply_widget_style(ImGui::GetStyle());

  const ImGuiViewport* view = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(view->Pos);
  ImGui::SetNextWindowSize(view->Size);
  // These three vars must be pushed before Begin, which reads them. They are popped right after,
  // so draw_frame's own windows keep the normal style.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("##window", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  draw_frame(app, taken.snapshot, theme, host, now);
  ImGui::End();
}

}  // namespace corvind::ui
