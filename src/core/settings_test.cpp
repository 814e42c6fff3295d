/*
 * Checks that the launcher.json writer and reader agree byte for byte, that the reader rejects any
 * fault outright and accepts only the listed shapes, and how load_settings, save_settings and the
 * folder functions behave on disk. Tests that touch files use the SettingsFiles fixture, which
 * points APPDATA at a scratch folder so that settings_path resolves inside it. microsoft_settings
 * and kMicrosoftFile describe the same record, one as a value and one as the exact file text.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/testing/temp_dir.h"
#include "core/text.h"
#include "platform/platform.h"

namespace corvind {
namespace {

// The exact text settings_json must produce: two-space indentation, keys in the order of the
// Settings fields, and no trailing newline. expires_at is 2^64-1, the largest std::uint64_t, so it
// must pass through the writer and reader without being rounded.
const char* kMicrosoftFile = R"({
  "account": {
    "kind": "Microsoft",
    "name": "Steve",
    "uuid": "069a79f444e94726a5befca90e38aaf5",
    "access_token": "tok\"en",
    "refresh_token": "r/t",
    "expires_at": 18446744073709551615
  },
  "ram_mb": 6144,
  "optional": {
    "mods/a.jar": false
  },
  "install_dir": "/games/Corvind",
  "dark": false,
  "video": true,
  "event_code": "SUMMER"
})";

// The value form of kMicrosoftFile, field for field; video keeps its default of true, which the
// file also shows.
Settings microsoft_settings() {
  Settings s;
  s.account = account::Microsoft{"Steve", "069a79f444e94726a5befca90e38aaf5", "tok\"en", "r/t",
                                 18446744073709551615ull};
  s.ram_mb = 6144;
  s.optional = {{"mods/a.jar", false}};
  s.install_dir = std::filesystem::path("/games/Corvind");
  s.dark = false;
  s.event_code = "SUMMER";
  return s;
}

// Both directions in one test: a writer change that the reader cannot follow fails here.
TEST(SettingsWriter, IsByteExactAndReadsBack) {
  EXPECT_EQ(settings_json(microsoft_settings()), kMicrosoftFile);
  auto back = parse_settings(kMicrosoftFile);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, microsoft_settings());
}

// The default record: the empty map is written as {} and every unset optional as null, not left
// out.
TEST(SettingsWriter, DefaultRecordHasEmptyOptionalAndNulls) {
  EXPECT_EQ(settings_json(Settings{}),
            "{\n  \"account\": null,\n  \"ram_mb\": 4096,\n  \"optional\": {},\n"
            "  \"install_dir\": null,\n  \"dark\": true,\n  \"video\": true,\n"
            "  \"event_code\": null\n}");
}

TEST(SettingsWriter, OfflineAccountAndEscapes) {
  Settings s;
  // Holds a backslash, the control byte 0x01, a tab, a slash and a non-ASCII letter, each of which
  // is escaped differently.
  s.account = account::Offline{"a\\b\x01\t/é"};
  const std::string text = settings_json(s);
  EXPECT_NE(text.find("  \"account\": {\n    \"kind\": \"Offline\",\n"
                      "    \"name\": \"a\\\\b\\u0001\\t/é\"\n  },\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(parse_settings(text).value(), s);
}

// Files that must give the whole default record, whatever else they hold.
TEST(SettingsReader, AnyFaultGivesTheWholeDefaultRecord) {
  // Each faulty file shares this valid account, so a case fails only because of the one fault it
  // adds.
  const std::string account = R"("account": {"kind": "Offline", "name": "Alex"})";
  // Covers wrong types, non-integers and exponents for ram_mb, 4294967296 (one past the uint32
  // range), duplicate keys, a wrong-case or missing kind, a Microsoft object without expires_at, a
  // byte order mark, trailing text or a NUL, null where a value is needed, invalid UTF-8 in a
  // path, over-long array forms, and input that is not an object or array.
  const std::vector<std::string> bad = {
      "{" + account + R"(, "ram_mb": "4096"})",
      "{" + account + R"(, "ram_mb": 4096.0})",
      "{" + account + R"(, "ram_mb": -1})",
      "{" + account + R"(, "ram_mb": 4294967296})",
      "{" + account + R"(, "ram_mb": 1e3})",
      "{" + account + R"(, "dark": true, "dark": false})",
      R"({"account": {"kind": "offline", "name": "Alex"}})",
      R"({"account": {"name": "Alex"}})",
      R"({"account": {"kind": "Offline", "kind": "Offline", "name": "Alex"}})",
      R"({"account": {"kind": "Offline", "name": "Alex", "name": "B"}})",
      R"({"account": {"kind": "Microsoft", "name": "S", "uuid": "u", "access_token": "a", "refresh_token": "r"}})",
      R"({"account": {"kind": 1, "name": "Alex"}})",
      "\xEF\xBB\xBF{" + account + "}",
      "{" + account + "} x",
      "{" + account + "}\n" + std::string(1, '\0') + "garbage",
      "{" + account + R"(, "ram_mb": 1e999})",
      "{" + account + R"(, "optional": {"a": null}})",
      "{" + account + R"(, "dark": null})",
      "{" + account + R"(, "event_code": 5})",
      "{" + account + R"(, "install_dir": "\xff"})",
      R"([{"kind": "Offline", "name": "Alex"}, 4096, {}, null, true, true, null, 1])",
      R"({"account": ["Offline", "Alex", "extra"]})",
      R"({"account": ["Microsoft", "S", "u", "a", "r"]})",
      "[1]",
      "\"text\"",
      "",
  };
  // No partial record comes back from any of these; load_settings turns each failure into
  // Settings{}.
  for (const auto& text : bad) EXPECT_FALSE(parse_settings(text).has_value()) << text;
}

// Values under unknown keys are skipped even when their numbers overflow a double, and key order
// inside the account object does not matter.
TEST(SettingsReader, AcceptedShapes) {
  // Unknown keys skipped, "kind" last, repeated choice keeps the last value.
  auto s = parse_settings(R"( {"zzz": [1e999, {"x": -1e400}], "optional": {"m": true, "m": false},
      "account": {"uuid": "ignored", "name": "Alex", "kind": "Offline"}, "event_code": null} )");
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->account, Account(account::Offline{"Alex"}));
  EXPECT_EQ(s->optional.at("m"), false);
  EXPECT_EQ(s->ram_mb, 4096u);

  // The array forms, with missing trailing elements defaulted.
  auto a = parse_settings(R"([["Microsoft", "S", "u", "a", "r", 7], 512])");
  // Positional form: the account array holds kind, name, uuid, access token, refresh token and
  // expiry in that order, and the outer array follows the Settings field order.
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a->account, Account(account::Microsoft{"S", "u", "a", "r", 7}));
  EXPECT_EQ(a->ram_mb, 512u);
  // dark is missing from the short array, so it keeps its default.
  EXPECT_TRUE(a->dark);

  // An explicit null account is accepted and leaves the account unset.
  auto none = parse_settings(R"({"account": null})");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->account.has_value());
}

// APPDATA is set before each test and removed after it, so a test that reads APPDATA afresh never
// sees the real per-user folder.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_env_var("APPDATA", path_text(root_)); }
  void TearDown() override { platform::set_env_var("APPDATA", std::nullopt); }
  testing::TempDir dir_{"settings"};
  // Initialised from dir_, which works only because dir_ is declared first and so is constructed
  // first.
  std::filesystem::path root_ = dir_.root;
};

TEST_F(SettingsFiles, SaveThenLoadKeepsTheAccount) {
  // With no file yet, loading gives the default record and does not create the file.
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_FALSE(std::filesystem::exists(settings_path()));

  const Settings s = microsoft_settings();
  save_settings(s);
  EXPECT_EQ(settings_path(), root_ / "CorvindLauncher" / "launcher.json");
  EXPECT_EQ(load_settings(), s);

  // Tokens inside: readable by the owner only (Windows has no such mode: the
  // tokens themselves are protected there).
  if (!platform::is_windows()) {
    // Only the permission bits are compared; the masked value must be exactly owner read and
    // write.
    const auto perms = std::filesystem::status(settings_path()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

// On Windows each token is stored with a "dpapi:" prefix and the plain text never appears;
// elsewhere the file is exactly settings_json(s). In both cases load_settings gives back the
// original record.
TEST_F(SettingsFiles, TokensReachTheFileOnlyProtectedWhereTheSystemProtects) {
  const Settings s = microsoft_settings();
  save_settings(s);
  const std::string file = testing::slurp(settings_path());
  if (platform::is_windows()) {
    // The access token as it would appear in the JSON text, with its quote escaped.
    EXPECT_EQ(file.find("tok\\\"en"), std::string::npos) << file;
    EXPECT_EQ(file.find("r/t"), std::string::npos) << file;
    auto stored = parse_settings(file);
    ASSERT_TRUE(stored) << stored.error();
    const auto& m = std::get<account::Microsoft>(*stored->account);
    EXPECT_TRUE(m.access_token.starts_with("dpapi:")) << m.access_token;
    EXPECT_TRUE(m.refresh_token.starts_with("dpapi:")) << m.refresh_token;
    EXPECT_NE(m.access_token, m.refresh_token);
    // The rest of the file is laid out as without protection.
    Settings plain = *stored;
    // Putting the original account back proves that only the token fields differ from an
    // unprotected file.
    plain.account = s.account;
    EXPECT_EQ(settings_json(plain), settings_json(s));
  } else {
    EXPECT_EQ(file, settings_json(s));
  }
  EXPECT_EQ(load_settings(), s);
}

// A file written with plain tokens loads as is, and saving and reloading it still gives the same
// record.
TEST_F(SettingsFiles, PlainTokensOfAnOlderFileAreReadAsTheyAre) {
  testing::put_file(settings_path(), kMicrosoftFile);
  const Settings loaded = load_settings();
  EXPECT_EQ(loaded, microsoft_settings());
  save_settings(loaded);  // and are protected from the next save on
  EXPECT_EQ(load_settings(), microsoft_settings());
}

TEST_F(SettingsFiles, TokensThatDoNotUnprotectLeaveOnlyTheAccountOut) {
  struct Case {
    std::string access_token;
  };
  // Not Base64 at all; Base64 of bytes that are no protected data; nothing.
  const Case cases[] = {{"dpapi:%%%not base64"}, {"dpapi:AAECAwQFBgcICQ=="}, {"dpapi:"}};
  for (const Case& c : cases) {
    std::string file = kMicrosoftFile;
    const std::string old_token = R"("tok\"en")";
    // Replaces the quoted token literal, quotes included, at its only place in the file.
    file.replace(file.find(old_token), old_token.size(), "\"" + c.access_token + "\"");
    testing::put_file(settings_path(), file);

    Settings expected = microsoft_settings();
    // On Windows a token that cannot be unprotected drops the account alone and keeps every other
    // field; elsewhere the prefixed text is kept unchanged.
    if (platform::is_windows()) {
      expected.account.reset();
    } else {  // no protection here: the value is a token like any other
      std::get<account::Microsoft>(*expected.account).access_token = c.access_token;
    }
    EXPECT_EQ(load_settings(), expected) << c.access_token;
  }
}

TEST_F(SettingsFiles, UnreadableFileGivesDefaultsAndStaysUntilSaved) {
  std::filesystem::create_directories(settings_path().parent_path());
  { std::ofstream(settings_path()) << R"({"account": {"kind": "offline", "name": "x"}})"; }
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_TRUE(std::filesystem::exists(settings_path()));  // reading never writes

  std::filesystem::remove(settings_path());
  // A folder where the file should be: loading still gives defaults, and saving must return
  // without throwing, which is all this test checks.
  std::filesystem::create_directory(settings_path());  // a folder in its place
  EXPECT_EQ(load_settings(), Settings{});
  save_settings(microsoft_settings());  // fails quietly
}

// A Spanish player's folders: the per-user folder and the install folder hold
// letters beyond ASCII, which reach the file as UTF-8 and come back whole.
TEST_F(SettingsFiles, FoldersWithLettersBeyondAsciiRoundTrip) {
  // Built through path_from_utf8 so that the literal's bytes are taken as UTF-8 on every platform.
  const std::filesystem::path profile = root_ / path_from_utf8("Usuarios/Ñandú");
  platform::set_env_var("APPDATA", path_text(profile));
  Settings s = microsoft_settings();
  s.install_dir = path_from_utf8("C:\\Juegos\\Montaña Ñandú");
  save_settings(s);
  const std::filesystem::path file = profile / "CorvindLauncher" / "launcher.json";
  EXPECT_EQ(settings_path(), file);
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  // Backslashes are escaped in the JSON while the non-ASCII letters are written unescaped as
  // UTF-8.
  EXPECT_NE(testing::slurp(file).find(R"("install_dir": "C:\\Juegos\\Montaña Ñandú")"),
            std::string::npos)
      << testing::slurp(file);
  const Settings back = load_settings();
  EXPECT_EQ(back, s);
  // A stored install_dir is returned unchanged as the data folder.
  EXPECT_EQ(data_dir(back.install_dir), path_from_utf8("C:\\Juegos\\Montaña Ñandú"));
}

TEST_F(SettingsFiles, Folders) {
  EXPECT_EQ(data_dir(std::nullopt), root_ / "CorvindLauncher");
  EXPECT_EQ(data_dir(std::filesystem::path("/x/Corvind")), "/x/Corvind");
  // A trailing separator on APPDATA still gives the same folder.
  platform::set_env_var("APPDATA", path_text(root_) + "/");
  EXPECT_EQ(data_dir(std::nullopt), root_ / "CorvindLauncher");
  platform::set_env_var("APPDATA", std::nullopt);
  // With APPDATA unset, both the data folder and the settings path become relative to the working
  // directory.
  EXPECT_EQ(data_dir(std::nullopt), "CorvindLauncher");
  EXPECT_EQ(settings_path(), std::filesystem::path("CorvindLauncher") / "launcher.json");
}

}  // namespace
}  // namespace corvind
