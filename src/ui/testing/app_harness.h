// The real App run frame by frame in a headless Dear ImGui context, against a
// host that records what the App asks of the window and which jobs it starts
// (none is run), with the per-user folder in a scratch folder of its own.
// Input is synthetic: pointer moves and clicks on controls found by label,
// typed text and Enter.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/testing/temp_dir.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/host.h"
#include "ui/testing/headless.h"

namespace corvind::ui::testing {

struct Control {
  ImRect rect;
  bool enabled = false;
};

struct RecordedJobs {
  std::optional<video::Sender<video::VideoFrame>> video;
  std::vector<play::StartupJob> startup;
  std::vector<play::PlayJob> play;
  std::vector<auth::SkinJob> skin;
  int sign_in = 0;
  std::vector<pack::RedeemJob> redeem;
  std::vector<pack::DefaultPackJob> default_pack;
};

struct AppHarness {
  corvind::testing::TempDir user{"window"};  // APPDATA
  HeadlessGui gui;
  Host host;
  RecordedJobs jobs;
  int closes = 0, minimises = 0, screenshots_asked = 0, repaints = 0;
  std::vector<double> repaint_delays;
  std::vector<int> exits;
  std::vector<std::filesystem::path> picks;           // initial folders of the dialog
  std::optional<std::filesystem::path> pick_answer;   // none: cancelled
  std::vector<std::filesystem::path> opened_folders;  // "Abrir"
  std::vector<std::string> links;
  int replaced_pictures = 0;
  std::map<std::string, Control> controls;  // as the last frame drew them
  std::unique_ptr<App> app;

  // The fonts baked for the display's UI scale.
  explicit AppHarness(ImVec2 display = ImVec2(960, 600), Glyphs glyphs = Glyphs::Latin1);
  ~AppHarness();

  std::filesystem::path settings_file() const;
  void write_settings(const Settings& s) const;
  // launcher.json as saved; none when it was never written.
  std::optional<Settings> saved() const;

  void start(bool autoplay = false);
  // One frame of `seconds` through the App's update.
  void frame(float seconds = 1.0f / 60.0f);
  void frames(int n);

  const Control& control(const std::string& label) const;
  bool has(const std::string& label) const { return controls.count(label) != 0; }
  void point_at(const std::string& label);
  // Moves there, presses and releases, a frame each.
  void click(const std::string& label);
  void click_at(ImVec2 point);
  // Moves there, then turns the wheel (negative: towards the player, down).
  void wheel_at(ImVec2 point, float notches);
  // The last frame showed a tooltip holding exactly `text` on one line.
  bool tooltip_shows(std::string_view text) const;
  void type(std::string_view text);
  void press(ImGuiKey key);
  void press_enter();
};

}  // namespace corvind::ui::testing
