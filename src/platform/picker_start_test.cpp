/*
 * Checks picker_start against a table of inputs and the results they must give: plain and prefixed
 * paths, a doubled prefix, a prefix in mid-path, a valid surrogate pair, the empty text, a bare
 * prefix, and unpaired surrogates.
 */
#include <gtest/gtest.h>

#include "platform/side.h"

namespace corvind::platform {
namespace {

TEST(PickerStart, EmptyOrNonUnicodeGivesNoneAndTheLongPathPrefixGoesOnce) {
  struct Case {
    std::wstring initial;
    std::optional<std::wstring> want;
  };
  // A bare prefix gives an empty text, not none, because the empty check runs before the prefix is
  // removed.
  const Case cases[] = {
      {L"C:\\Users\\p\\AppData\\Roaming\\CorvindLauncher",
       L"C:\\Users\\p\\AppData\\Roaming\\CorvindLauncher"},
      {L"\\\\?\\C:\\Juegos\\Corvind", L"C:\\Juegos\\Corvind"},
      {L"\\\\?\\\\\\?\\C:\\x", L"\\\\?\\C:\\x"},                       // removed once only
      {L"D:\\a\\\\?\\b", L"D:\\a\\\\?\\b"},                            // only at the front
      {L"C:\\M\xfasica \xD83C\xDFAE", L"C:\\M\xfasica \xD83C\xDFAE"},  // a pair is fine
      {L"", std::nullopt},
      {L"\\\\?\\", L""},
      {std::wstring(L"C:\\a") + wchar_t(0xD83C), std::nullopt},        // unpaired high
      {std::wstring(L"C:\\") + wchar_t(0xDFAE) + L"x", std::nullopt},  // unpaired low
  };
  for (const Case& c : cases) {
    EXPECT_EQ(side::picker_start(c.initial), c.want);
  }
}

}  // namespace
}  // namespace corvind::platform
