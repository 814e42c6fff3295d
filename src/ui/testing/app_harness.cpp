/*
 * Runs the real App one Dear ImGui frame at a time, against a Host whose callbacks only count or
 * record what the App asks for. Tests drive it with synthetic pointer, wheel, key and text input.
 * The control probe fills the controls map while a frame draws, and frame clears the map first, so
 * lookups by label see only the last frame. That is why the input helpers move the pointer and let
 * a frame pass before pressing. Settings live under APPDATA, which points at the scratch folder
 * for as long as the harness lives.
 */
#include "ui/testing/app_harness.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/file_read.h"
#include "core/text.h"
#include "platform/platform.h"
#include "ui/frame.h"
#include "ui/layout.h"

namespace corvind::ui::testing {

AppHarness::AppHarness(ImVec2 display, Glyphs glyphs)
    : gui(display, ui_scale(display.x, display.y).s, glyphs) {
  // APPDATA names the scratch folder, so settings_file and saved work there, and both CORVIND
  // variables are unset for every harness.
  platform::set_env_var("APPDATA", path_text(user.root));
  platform::set_env_var("CORVIND_PREVIEW", std::nullopt);
  platform::set_env_var("CORVIND_SHOT", std::nullopt);
  ImGui::GetIO().ConfigInputTextCursorBlink = false;

  host.gui = std::make_shared<GuiContext>();
  host.close = [this] { ++closes; };
  host.minimise = [this] { ++minimises; };
  host.take_screenshot = [this] { ++screenshots_asked; };
  host.repaint = [this] { ++repaints; };
  host.repaint_after = [this](double s) { repaint_delays.push_back(s); };
  host.exit = [this](int code) { exits.push_back(code); };
  // The texture id is the Texture's own address, so a drawn quad's texture can be matched back to
  // a handle.
  host.texture = [](const TextureHandle& h) {
    return reinterpret_cast<ImTextureID>(const_cast<Texture*>(h.get()));
  };
  // Assigns a new shared texture instead of changing the old one, so other copies of the former
  // handle keep the former picture.
  host.replace_picture = [this](TextureHandle& h, Texture t) {
    ++replaced_pictures;
    h = std::make_shared<const Texture>(std::move(t));
  };
  // Answers with whatever pick_answer holds at the time of the call.
  host.folder.pick_folder = [this](const std::string&, const std::filesystem::path& initial) {
    picks.push_back(initial);
    return pick_answer;
  };
  host.folder.open_folder = [this](const std::filesystem::path& folder) {
    opened_folders.push_back(folder);
    return true;
  };
  host.open_link = [this](const std::string& url) {
    links.push_back(url);
    return true;
  };
  host.jobs.video = [this](video::Sender<video::VideoFrame> s) {
    jobs.video.emplace(std::move(s));
  };
  host.jobs.startup = [this](play::StartupJob j) { jobs.startup.push_back(std::move(j)); };
  host.jobs.play = [this](play::PlayJob j) { jobs.play.push_back(std::move(j)); };
  host.jobs.skin = [this](auth::SkinJob j) { jobs.skin.push_back(std::move(j)); };
  host.jobs.sign_in = [this](GuiHandle, SharedHandle) { ++jobs.sign_in; };
  host.jobs.redeem = [this](pack::RedeemJob j) { jobs.redeem.push_back(std::move(j)); };
  host.jobs.default_pack = [this](pack::DefaultPackJob j) {
    jobs.default_pack.push_back(std::move(j));
  };
  set_control_probe([this](std::string_view label, const ImRect& rect, bool enabled) {
    controls[std::string(label)] = Control{rect, enabled};
  });
}

AppHarness::~AppHarness() {
  // The probe captures this, so it is cleared before the members go. The App is destroyed while
  // APPDATA still names the scratch folder.
  set_control_probe(nullptr);
  app.reset();
  platform::set_env_var("APPDATA", std::nullopt);
}

std::filesystem::path AppHarness::settings_file() const {
  return settings_path();
}

void AppHarness::write_settings(const Settings& s) const {
  save_settings(s);
}

std::optional<Settings> AppHarness::saved() const {
  auto bytes = read_file(settings_file());
  if (!bytes) return std::nullopt;
  auto parsed = parse_settings(*bytes);
  // A file that exists but does not parse fails the test and reads as none.
  EXPECT_TRUE(parsed) << parsed.error();
  if (!parsed) return std::nullopt;
  return *parsed;
}

void AppHarness::start(bool autoplay) {
  app = create_app(host, autoplay);
}

void AppHarness::frame(float seconds) {
  controls.clear();
  gui.new_frame(seconds);
  update(*app, host);
  gui.render();
}

void AppHarness::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

const Control& AppHarness::control(const std::string& label) const {
  static const Control none;
  const auto found = controls.find(label);
  // A label missing from the last frame fails the test and returns a default, disabled Control, so
  // the caller can carry on.
  EXPECT_NE(found, controls.end()) << "no control \"" << label << "\" in the last frame";
  return found == controls.end() ? none : found->second;
}

void AppHarness::point_at(const std::string& label) {
  gui.mouse_at(control(label).rect.GetCenter());
  frame();
}

void AppHarness::click_at(ImVec2 point) {
  gui.mouse_at(point);
  frame();
  gui.mouse_button(0, true);
  frame();
  gui.mouse_button(0, false);
  frame();
  frame();  // the window as the click left it
}

void AppHarness::wheel_at(ImVec2 point, float notches) {
  gui.mouse_at(point);
  frame();
  gui.mouse_wheel(notches);
  frame();
}

bool AppHarness::tooltip_shows(std::string_view text) const {
  // Dear ImGui's one tooltip window; its cursor bounds what it held this frame
  // (to within the pixel its place is rounded to).
  const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
  if (!tip || !tip->Active) return false;
  const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const ImVec2 size =
      font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text.data(), text.data() + text.size());
  // The cursor's extent since the window began is the size of what the tooltip held. Compared with
  // the text measured in the atlas's first font, within 1 pixel each way, it tells whether the
  // tooltip held exactly that one line.
  const ImVec2 held = tip->DC.CursorMaxPos - tip->DC.CursorStartPos;
  return std::fabs(held.x - size.x) < 1 && std::fabs(held.y - size.y) < 1;
}

void AppHarness::click(const std::string& label) {
  // The card follows its measured height a frame late: aim again once the
  // layout has settled.
  for (int i = 0; i < 3; ++i) {
    const ImVec2 at = control(label).rect.GetCenter();
    gui.mouse_at(at);
    frame();
    if (control(label).rect.GetCenter().x == at.x && control(label).rect.GetCenter().y == at.y) {
      break;
    }
  }
  gui.mouse_button(0, true);
  frame();
  gui.mouse_button(0, false);
  frame();
  frame();  // the window as the click left it
}

void AppHarness::type(std::string_view text) {
  gui.type_text(text);
  frame();
}

void AppHarness::press(ImGuiKey key) {
  gui.key(key, true);
  frame();
  gui.key(key, false);
  frame();
}

void AppHarness::press_enter() {
  press(ImGuiKey_Enter);
}

}  // namespace corvind::ui::testing
