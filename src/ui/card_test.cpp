// The centre card's rules, and its controls used as a player would.
#include "ui/card.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "ui/fonts.h"
#include "ui/testing/app_harness.h"

namespace corvind::ui {
namespace {

using testing::AppHarness;

// Covers both length bounds (2 fails, 3 passes; 16 passes, 17 fails), a non-ASCII letter, inner
// and leading spaces and a hyphen.
TEST(OfflineName, Rule) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"", false},
      {"ab", false},
      {"abc", true},
      {"Vandrelle_09", true},
      {"abcdefghijklmnop", true},    // 16
      {"abcdefghijklmnopq", false},  // 17
      {"ñandu", false},              // a letter outside ASCII
      {"van drelle", false},
      {" abc", false},  // nothing is trimmed
      {"a-b-c", false},
  };
  // Streaming the name labels the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(offline_name_valid(c.name), c.valid) << c.name;
}

// Each code goes through both functions: validity counts characters after trimming, and trimming
// only strips the ends.
TEST(EventCode, RuleAndTrim) {
  const std::string long256(256, 'x');
  // "ñ" is two bytes in UTF-8, so this string is 512 bytes but 256 characters, exactly at the
  // limit.
  const std::string wide256 = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += "ñ";  // 512 bytes, 256 characters
    return s;
  }();
  struct Case {
    std::string code;
    bool valid;
    std::string trimmed;
  } cases[] = {
      {"", false, ""},
      {"   ", false, ""},  // spaces only
      {"  abc  ", false, "abc"},
      {"  abcd  ", true, "abcd"},
      {"\tab cd\n", true, "ab cd"},        // inner spaces stay
      {"\u00a0abcd\u3000", true, "abcd"},  // Unicode's white space too
      {long256, true, long256},
      {long256 + "y", false, long256 + "y"},
      {wide256, true, wide256},  // characters, not bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(event_code_valid(c.code), c.valid) << c.code;
    EXPECT_EQ(trim_code(c.code), c.trimmed) << c.code;
  }
}

// A card with a saved account (and, when given, a saved event code).
void sign_in(AppHarness& h, std::optional<std::string> code = std::nullopt) {
  // Every test that uses this writes the settings before h.start(), so the app starts on the
  // signed-in face.
  Settings s;
  s.account = account::Offline{"Vandrelle"};
  s.event_code = std::move(code);
  h.write_settings(s);
}

TEST(CardSignedOut, TypingANameAndEnterSignsIn) {
  AppHarness h;
  h.start();
  h.frame();
  EXPECT_FALSE(h.control("Entrar").enabled);
  h.click("##offline");
  h.type("Va");
  // Two characters are below the 3-character minimum; "ndrelle" brings the name to nine.
  EXPECT_FALSE(h.control("Entrar").enabled);  // two letters
  h.type("ndrelle");
  EXPECT_TRUE(h.control("Entrar").enabled);
  // Enter in the field signs in and saves at once, with no separate save step.
  h.press_enter();
  EXPECT_EQ(h.app->settings.account, Account(account::Offline{"Vandrelle"}));
  ASSERT_TRUE(h.saved());
  EXPECT_EQ(h.saved()->account, h.app->settings.account);
  EXPECT_EQ(h.app->offline_name, "Vandrelle");  // the field keeps its text
  // The face is chosen when a frame is drawn, so a new frame is needed before "Jugar" appears.
  h.frame();
  EXPECT_TRUE(h.has("Jugar"));  // the signed-in face
}

TEST(CardSignedOut, TheFieldTakesSixteenCharactersAndEntrarClicks) {
  AppHarness h;
  h.start();
  h.frame();
  h.click("##offline");
  // Twenty characters are typed, and the field's edit callback drops the four beyond
  // kOfflineNameLimit.
  h.type("abcdefghijklmnopqrst");
  EXPECT_EQ(h.app->offline_name, "abcdefghijklmnop");
  h.click("Entrar");
  EXPECT_EQ(h.saved()->account, Account(account::Offline{"abcdefghijklmnop"}));
}

// White quads exactly two points wide, over a text line's height, in `field`.
std::vector<testing::DrawnQuad> text_cursors(const ImRect& field) {
  // Reads the draw data of the last rendered frame and keeps white quads kTextCursorWidth wide,
  // taller than 8 and inside the field.
  std::vector<testing::DrawnQuad> found;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; i < data->CmdListsCount; ++i) {
    for (const auto& q : testing::drawn_quads(data->CmdLists[i])) {
      if (q.colour == IM_COL32_WHITE && q.max.x - q.min.x == 2 && q.max.y - q.min.y > 8 &&
          field.Contains(ImRect(q.min, q.max))) {
        found.push_back(q);
      }
    }
  }
  return found;
}

TEST(CardSignedOut, TheTextCursorIsTwoPointsWide) {
  AppHarness h;
  h.start();
  h.frames(2);
  // wide_text_cursor draws only while the field is active, so nothing matches before the click.
  EXPECT_TRUE(text_cursors(h.control("##offline").rect).empty());  // not being edited
  h.click("##offline");
  h.type("Va");
  const ImRect field = h.control("##offline").rect;
  const TextFont font = text_font(14);
  // The cursor is expected at the field's left edge plus the margin of 8 plus the width of "Va" in
  // the 14-point text font.
  const float typed = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, "Va").x;
  auto cursors = text_cursors(field);
  ASSERT_EQ(cursors.size(), 1u);
  // Where the next character goes, past the margin of 8 and the text.
  EXPECT_EQ(cursors[0].min.x, std::floor(field.Min.x + 8 + typed));
  // Home moves the caret to the start, so only the margin is left.
  h.press(ImGuiKey_Home);
  cursors = text_cursors(field);
  ASSERT_EQ(cursors.size(), 1u);
  EXPECT_EQ(cursors[0].min.x, field.Min.x + 8);
}

TEST(CardSignedOut, EnterWithAnInvalidNameDoesNothing) {
  AppHarness h;
  h.start();
  h.frame();
  h.click("##offline");
  // "ñandú" breaks the ASCII rule, so Enter must change and save nothing.
  h.type("ñandú");
  h.press_enter();
  EXPECT_FALSE(h.app->settings.account);
  EXPECT_FALSE(h.saved());
}

TEST(CardSignedOut, MicrosoftSignInSetsBusyAndStartsTheJob) {
  AppHarness h;
  h.start();
  // An earlier error is planted so that the test can check the click clears it.
  lock_state(h.app->shared)->error = "antes";
  h.frame();
  h.click("Cuenta Microsoft");
  EXPECT_EQ(h.jobs.sign_in, 1);
  {
    auto locked = lock_state(h.app->shared);
    EXPECT_TRUE(locked->busy);
    EXPECT_FALSE(locked->error);
    // Stands in for the sign-in job publishing its code; the next frame shows the pending-code
    // face.
    locked->device_code = DeviceCode{"ABCD-1234", "https://example.invalid/link"};
  }
  h.frame();
  // The code is shown; neither the sign-in button nor the form.
  EXPECT_FALSE(h.has("Cuenta Microsoft"));
  EXPECT_FALSE(h.has("##offline"));
  EXPECT_FALSE(h.has("Entrar"));
  // The menu row stays on both faces.
  EXPECT_TRUE(h.has("Opciones"));
}

TEST(CardBusy, DisablesRunsButLeavesCancelarAndEntrar) {
  {
    AppHarness h;
    h.start();
    // Sets busy straight in the shared state, as a running job would.
    lock_state(h.app->shared)->busy = true;  // a sign-in still asking for its code
    h.frame();
    EXPECT_FALSE(h.control("Cuenta Microsoft").enabled);
    EXPECT_FALSE(h.control("Opciones").enabled);
    // A disabled button is added with ItemAdd only, so these clicks register nothing; the job
    // count and show_options confirm it.
    h.click("Cuenta Microsoft");
    h.click("Opciones");
    EXPECT_EQ(h.jobs.sign_in, 0);
    EXPECT_FALSE(h.app->show_options);
    h.click("##offline");
    h.type("Vandrelle");
    // Entrar still works while busy because the offline sign-in starts no job.
    h.click("Entrar");
    EXPECT_EQ(h.saved()->account, Account(account::Offline{"Vandrelle"}));
  }
  {
    AppHarness h;
    sign_in(h, "SUMMER");
    h.start();
    lock_state(h.app->shared)->busy = true;
    h.frame();
    // With a code saved but no event loaded, the event row reads "Cargando evento...", and
    // "Preparando..." stands where "Jugar" would be.
    EXPECT_FALSE(h.control("Cargando evento...").enabled);  // the event row
    EXPECT_FALSE(h.has("Jugar"));
    EXPECT_FALSE(h.control("Preparando...").enabled);
    EXPECT_FALSE(h.control("Salir").enabled);
    h.click("Cargando evento...");
    h.click("Preparando...");
    h.click("Salir");
    EXPECT_FALSE(h.app->show_event_dialog);
    EXPECT_TRUE(h.jobs.play.empty());
    EXPECT_TRUE(h.app->settings.account);

    // The dialog is opened directly so that its buttons can be checked while busy.
    h.app->show_event_dialog = true;  // opened before the run began
    h.app->event_code_input = "WINTER";
    h.frame();
    EXPECT_FALSE(h.control("Usar").enabled);
    EXPECT_FALSE(h.control("Quitar evento").enabled);
    h.click("Usar");
    h.click("Quitar evento");
    EXPECT_TRUE(h.jobs.redeem.empty());
    EXPECT_TRUE(h.jobs.default_pack.empty());
    EXPECT_EQ(h.app->settings.event_code, "SUMMER");
    // Cancelar stays enabled while busy and closes the dialog.
    h.click("Cancelar");
    EXPECT_FALSE(h.app->show_event_dialog);
  }
}

TEST(CardEvent, UsarSendsTheTrimmedCode) {
  AppHarness h;
  sign_in(h);
  h.start();
  h.frame();
  EXPECT_FALSE(h.has("Cancelar"));  // no saved event: no dialog buttons
  h.click("##code");
  // "  abc  " trims to three characters, one short of the minimum; the two Backspaces remove the
  // trailing spaces, and "d  " makes "abcd".
  h.type("  abc  ");
  EXPECT_FALSE(h.control("Usar").enabled);
  h.press(ImGuiKey_Backspace);
  h.press(ImGuiKey_Backspace);
  h.type("d  ");
  ASSERT_EQ(h.app->event_code_input, "  abcd  ");
  EXPECT_TRUE(h.control("Usar").enabled);
  h.click("Usar");
  ASSERT_EQ(h.jobs.redeem.size(), 1u);
  EXPECT_EQ(h.jobs.redeem[0].code, "abcd");
  // Jobs receive the data directory under the user's root.
  EXPECT_EQ(h.jobs.redeem[0].data_dir, h.user.root / "CorvindLauncher");
  {
    auto locked = lock_state(h.app->shared);
    EXPECT_TRUE(locked->busy);
    EXPECT_EQ(locked->status, "Verificando código...");
  }
  // The code reaches the settings only once it is redeemed.
  EXPECT_FALSE(h.app->settings.event_code);
  // The field keeps the untrimmed text; only the job receives the trimmed code.
  EXPECT_EQ(h.app->event_code_input, "  abcd  ");
}

TEST(CardEvent, EnterInTheCodeFieldSubmits) {
  AppHarness h;
  sign_in(h);
  h.start();
  h.frame();
  h.click("##code");
  h.type("SUMMER");
  // Enter ends editing the field, which submits the code the same way as "Usar".
  h.press_enter();
  ASSERT_EQ(h.jobs.redeem.size(), 1u);
  EXPECT_EQ(h.jobs.redeem[0].code, "SUMMER");
}

TEST(CardEvent, QuitarEventoClearsTheCodeAndLoadsTheDefaultPack) {
  AppHarness h;
  sign_in(h, "SUMMER");
  h.start();
  {
    auto locked = lock_state(h.app->shared);
    // The event is published as loaded, and its name "Verano" becomes the event row's label.
    locked->event = std::make_pair(Event{.id = "summer", .name = "Verano"}, std::nullopt);
  }
  h.frame();
  h.click("Verano");  // the event row opens the dialog with an empty field
  EXPECT_TRUE(h.app->show_event_dialog);
  EXPECT_TRUE(h.has("Cancelar"));
  // This clears the code in memory and on disk, closes the dialog, drops the loaded event, and
  // starts the default-pack job on the same shared state.
  h.click("Quitar evento");
  EXPECT_FALSE(h.app->settings.event_code);
  EXPECT_FALSE(h.saved()->event_code);
  EXPECT_FALSE(h.app->show_event_dialog);
  EXPECT_FALSE(lock_state(h.app->shared)->event);
  ASSERT_EQ(h.jobs.default_pack.size(), 1u);
  EXPECT_EQ(h.jobs.default_pack[0].data_dir, h.user.root / "CorvindLauncher");
  EXPECT_EQ(h.jobs.default_pack[0].shared, h.app->shared);
}

TEST(CardMenu, SalirKeepsTheCodeTheNameAndTheSkin) {
  AppHarness h;
  sign_in(h, "SUMMER");
  h.start();
  h.app->offline_name = "Vandrelle";
  lock_state(h.app->shared)->skin = Skin{nullptr, "Vandrelle", false};
  h.frame();
  // Salir clears only the account: the event code, the typed name and the skin slot all survive.
  h.click("Salir");
  EXPECT_FALSE(h.app->settings.account);
  EXPECT_FALSE(h.saved()->account);
  EXPECT_EQ(h.saved()->event_code, "SUMMER");
  EXPECT_EQ(h.app->offline_name, "Vandrelle");
  EXPECT_EQ(h.app->skin_key, "Vandrelle");
  EXPECT_TRUE(lock_state(h.app->shared)->skin);
  // Opciones is on the signed-out face too.
  h.click("Opciones");
  EXPECT_TRUE(h.app->show_options);
}

TEST(CardSkin, DraggingTurnsTheFigure) {
  AppHarness h;
  sign_in(h);
  h.start();
  h.frame();
  const ImVec2 at = h.control("##skin").rect.GetCenter();
  h.gui.mouse_at(at);
  h.frame();
  // Press, move and release each get their own frame, so ImGui sees a drag rather than a single
  // click.
  h.gui.mouse_button(0, true);
  h.frame();
  h.gui.mouse_at(ImVec2(at.x + 40, at.y));
  h.frame();
  h.gui.mouse_button(0, false);
  h.frame();
  // The expected yaw is 0.45 plus 0.015 for each of the 40 points dragged, which gives 1.05.
  EXPECT_NEAR(h.app->skin_yaw, 0.45f + 40 * 0.015f, 1e-4);
}

}  // namespace
}  // namespace corvind::ui
