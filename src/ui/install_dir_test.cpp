/*
 * Checks the install-folder rule and the row that uses it. A table of picked folders, in POSIX and
 * Windows form, is run through install_dir_for. The fixture draws install_dir_row at a fixed spot
 * in a headless ImGui frame and moves and presses the mouse. It then looks at what the picker and
 * opener hooks were asked, what launcher.json holds under a temporary APPDATA, which folders
 * exist, the quads drawn and the cursor requested.
 */
#include "ui/install_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <set>

#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "platform/platform.h"
#include "ui/testing/headless.h"
#include "ui/widgets.h"

namespace corvind::ui {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_file;
using corvind::testing::slurp;
using corvind::testing::TempDir;
using testing::drawn_quads;
using testing::DrawnQuad;
using testing::HeadlessGui;

TEST(InstallDirFor, CorvindIsAppendedUnlessItIsExactlyTheLastComponent) {
  struct Case {
    const char* chosen;
    const char* want;
  };
  // Traced cases: "/home/p/Corvind/" skips the trailing separator, finds "Corvind" and is returned
  // unchanged. "/" has an empty last component and ends in a separator, so it becomes "/Corvind".
  // "C:" is all drive, so the name follows with no separator. "D:\Juegos" reuses its own
  // backslash.
  const Case cases[] = {
      {"/home/p/Juegos", "/home/p/Juegos/Corvind"},
      {"/home/p/Corvind", "/home/p/Corvind"},
      {"/home/p/Corvind/", "/home/p/Corvind/"},
      {"/home/p/corvind", "/home/p/corvind/Corvind"},
      {"/home/p/CORVIND", "/home/p/CORVIND/Corvind"},
      {"/home/p/MiCorvind", "/home/p/MiCorvind/Corvind"},
      {"/home/p/Corvind2", "/home/p/Corvind2/Corvind"},
      {"/home/p/Corvind/Juegos", "/home/p/Corvind/Juegos/Corvind"},
      {"/home/p/M\xc3\xbasica/", "/home/p/M\xc3\xbasica/Corvind"},
      {"/", "/Corvind"},
      // Windows folders, as the shell's dialog gives them.
      {"D:\\Juegos", "D:\\Juegos\\Corvind"},
      {"D:\\Juegos\\Corvind", "D:\\Juegos\\Corvind"},
      {"D:\\Juegos\\corvind", "D:\\Juegos\\corvind\\Corvind"},
      {"E:\\Corvind", "E:\\Corvind"},
      {"C:\\", "C:\\Corvind"},
      {"C:", "C:Corvind"},
      {"\\\\servidor\\compartido", "\\\\servidor\\compartido\\Corvind"},
      {"\\\\servidor\\compartido\\Corvind", "\\\\servidor\\compartido\\Corvind"},
  };
  for (const Case& c : cases) {
    // Native strings are compared, so the exact separator and any trailing separator count, not
    // only the components.
    EXPECT_EQ(install_dir_for(c.chosen).native(), fs::path(c.want).native()) << c.chosen;
  }
}

// The row at a fixed place, driven frame by frame with the mouse, with
// launcher.json in a per-user folder of its own and a desktop that only records.
class InstallDirRow : public ::testing::Test {
 protected:
  static constexpr float kGap = 6, kWidth = 112, kHeight = 26;
  // Where the row starts, and its two buttons, gap apart.
  const ImVec2 row_at{100, 200};
  // With row_at (100,200) this is (100,200)-(212,226), and open is (218,200)-(330,226), leaving a
  // 6-pixel gap.
  const ImRect change{row_at, ImVec2(row_at.x + kWidth, row_at.y + kHeight)};
  const ImRect open{ImVec2(change.Max.x + kGap, row_at.y),
                    ImVec2(change.Max.x + kGap + kWidth, row_at.y + kHeight)};

  void SetUp() override {
    // Set before any frame or save so that launcher.json lands under the temporary root; TearDown
    // unsets it again.
    platform::set_env_var("APPDATA", path_text(dir.root));
    folder = dir.root / "Juegos" / "Corvind";
    settings.ram_mb = 6144;
    settings.install_dir = folder;
    // Each pick is recorded and answers with `chosen`, which is empty unless a test sets it, so
    // the default is a cancelled picker.
    hooks.pick_folder = [this](const std::string& title, const fs::path& initial) {
      picks.push_back({title, initial});
      return chosen;
    };
    hooks.open_folder = [this](const fs::path& f) {
      opened.push_back(f);
      return true;
    };
    // Draws once so that quads and cursor hold a frame before any test reads them.
    frame();
  }
  void TearDown() override { platform::set_env_var("APPDATA", std::nullopt); }

  void frame() {
    gui.begin_frame();
    ImGui::SetCursorScreenPos(row_at);
    install_dir_row(kGap, kWidth, kHeight, busy, 1.0f, folder, settings, hooks);
    // Read after the row and before end_frame, so it holds the cursor the row asked for in this
    // frame.
    cursor = ImGui::GetMouseCursor();
    quads = drawn_quads(gui.draw_list());
    gui.end_frame();
  }
  void hover(ImVec2 at) {
    gui.mouse_at(at);
    frame();
  }
  // Three frames: the mouse arrives, the button goes down, then up. An ImGui button reports its
  // click on release over the item.
  void click(ImVec2 at) {
    hover(at);
    gui.mouse_button(0, true);
    frame();
    gui.mouse_button(0, false);
    frame();
  }

  // The colour of the quad drawn exactly over `r`, or 0.
  ImU32 colour_of(const ImRect& r) const {
    for (const DrawnQuad& q : quads)
      if (q.min.x == r.Min.x && q.min.y == r.Min.y && q.max.x == r.Max.x && q.max.y == r.Max.y)
        return q.colour;
    // No exact match gives 0, so a missing quad fails the comparison instead of reading past the
    // list.
    return 0;
  }
  // A button's face (inside its one-unit outline), top outline strip and the
  // colours of everything drawn within it.
  ImU32 face(const ImRect& b) const {
    // Inset by 2 on each side; for change this is (102,202)-(210,224).
    return colour_of(ImRect(b.Min.x + 2, b.Min.y + 2, b.Max.x - 2, b.Max.y - 2));
  }
  ImU32 outline(const ImRect& b) const {
    // The top strip 2 high; for change this is (100,200)-(212,202).
    return colour_of(ImRect(b.Min, ImVec2(b.Max.x, b.Min.y + 2)));
  }
  std::set<ImU32> colours_within(const ImRect& b) const {
    std::set<ImU32> out;
    for (const DrawnQuad& q : quads)
      if (b.Contains(ImRect(q.min, q.max))) out.insert(q.colour);
    return out;
  }

  TempDir dir{"install-dir"};
  HeadlessGui gui;
  bool busy = false;
  fs::path folder;
  Settings settings;
  FolderHooks hooks;
  std::optional<fs::path> chosen;
  std::vector<std::pair<std::string, fs::path>> picks;
  std::vector<fs::path> opened;
  ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
  std::vector<DrawnQuad> quads;
};

TEST_F(InstallDirRow, CambiarPicksFromTheDataFolderAndSavesTheNewFolderAtOnce) {
  chosen = dir.root / "Disco";
  click(change.GetCenter());
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].first, "Carpeta donde instalar Corvind");
  EXPECT_EQ(picks[0].second, folder);
  // The picked "Disco" has another last component, so "Corvind" is appended.
  EXPECT_EQ(settings.install_dir, dir.root / "Disco" / "Corvind");
  EXPECT_EQ(load_settings(), settings) << "launcher.json holds the new folder and the rest";
  EXPECT_EQ(load_settings().ram_mb, 6144u);
  EXPECT_TRUE(opened.empty());
  // The data folder was never created, and Cambiar creates none.
  EXPECT_FALSE(fs::exists(dir.root / "Juegos")) << "nothing is created, moved or deleted";
}

TEST_F(InstallDirRow, CancellingCambiarChangesNothing) {
  const Settings before = settings;
  click(change.GetCenter());
  EXPECT_EQ(picks.size(), 1u);
  EXPECT_EQ(settings, before);
  EXPECT_FALSE(fs::exists(settings_path())) << "no save for a cancel";

  // A saved file is needed first, so the second cancel can be shown to leave its bytes alone.
  save_settings(settings);
  const std::string saved = slurp(settings_path());
  click(change.GetCenter());
  EXPECT_EQ(picks.size(), 2u);
  EXPECT_EQ(slurp(settings_path()), saved);
}

TEST_F(InstallDirRow, HoverLightsWhatCanBePressedAndBusyGreysCambiarOnly) {
  const ImU32 black = IM_COL32(0, 0, 0, 255), white = IM_COL32(255, 255, 255, 255);
  const ImU32 grey = im_colour({111, 111, 111}), lit = im_colour({128, 128, 128});
  const ImU32 disabled = im_colour({44, 44, 44});
  const ImU32 label = white, lit_label = im_colour({255, 255, 160});
  const ImU32 dim_label = im_colour({160, 160, 160});
  struct Case {
    bool busy;
    ImVec2 mouse;
    ImU32 change_face, change_outline, change_label, open_face, open_outline;
    ImGuiMouseCursor cursor;
  };
  // While busy, Cambiar keeps the disabled face and dim label even under the mouse, and the cursor
  // stays an arrow; Abrir still lights up.
  const Case cases[] = {
      {false, {20, 20}, grey, black, label, grey, black, ImGuiMouseCursor_Arrow},
      {false, change.GetCenter(), lit, white, lit_label, grey, black, ImGuiMouseCursor_Hand},
      {false, open.GetCenter(), grey, black, label, lit, white, ImGuiMouseCursor_Hand},
      {true, {20, 20}, disabled, black, dim_label, grey, black, ImGuiMouseCursor_Arrow},
      {true, change.GetCenter(), disabled, black, dim_label, grey, black, ImGuiMouseCursor_Arrow},
      {true, open.GetCenter(), disabled, black, dim_label, lit, white, ImGuiMouseCursor_Hand},
  };
  for (const Case& c : cases) {
    busy = c.busy;
    hover(c.mouse);
    const std::string where = std::string(c.busy ? "busy, " : "idle, ") + "mouse at " +
                              std::to_string(c.mouse.x) + "," + std::to_string(c.mouse.y);
    EXPECT_EQ(face(change), c.change_face) << where;
    EXPECT_EQ(outline(change), c.change_outline) << where;
    EXPECT_TRUE(colours_within(change).count(c.change_label)) << where;
    EXPECT_EQ(face(open), c.open_face) << where;
    EXPECT_EQ(outline(open), c.open_outline) << where;
    EXPECT_EQ(cursor, c.cursor) << where;
  }
}

TEST_F(InstallDirRow, WhileBusyCambiarIgnoresClicksAndAbrirStillOpens) {
  busy = true;
  chosen = dir.root / "Otro";
  // The disabled button senses hover only, so the press reaches neither the picker nor the
  // settings file.
  click(change.GetCenter());
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(settings.install_dir, folder);
  EXPECT_FALSE(fs::exists(settings_path()));

  click(open.GetCenter());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], folder / "game");
}

TEST_F(InstallDirRow, AbrirCreatesTheGameFolderAndOpensItEvenWhenItCannotBeCreated) {
  // Before any game was installed: the data folder and its parents are missing.
  click(open.GetCenter());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], folder / "game");
  // create_directories also made the missing parents Juegos and Corvind.
  EXPECT_TRUE(fs::is_directory(folder / "game"));

  // A file where the folder should be: nothing to create, the opener is
  // started all the same and the window goes on.
  folder = dir.root / "archivo";
  // A plain file at `folder` makes creating folder/game fail; the error is dropped and the opener
  // is still called.
  put_file(folder, "x");
  click(open.GetCenter());
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], folder / "game");
  EXPECT_TRUE(picks.empty());
  EXPECT_FALSE(fs::exists(settings_path()));
}

TEST_F(InstallDirRow, TheGapBetweenTheButtonsTakesNoClicks) {
  chosen = dir.root / "Otro";
  // x = 212 + 3 = 215 lies between change (ending at 212) and open (starting at 218), so no item
  // takes the click.
  click(ImVec2(change.Max.x + kGap / 2, change.GetCenter().y));
  EXPECT_TRUE(picks.empty());
  EXPECT_TRUE(opened.empty());
  // One pixel inside each edge still counts as the button.
  click(ImVec2(open.Min.x + 1, open.GetCenter().y));
  EXPECT_EQ(opened.size(), 1u);
  click(ImVec2(change.Max.x - 1, change.GetCenter().y));
  EXPECT_EQ(picks.size(), 1u);
}

}  // namespace
}  // namespace corvind::ui
