/*
 * Checks that protect_secret and unprotect_secret round-trip an empty text, a token-like text and
 * 5000 arbitrary bytes, and that plain values pass through unprotect_secret unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace corvind::platform {
namespace {

TEST(Secret, ProtectedTextsComeBackWhole) {
  std::string binary;
  // The char cast wraps i * 31, so the bytes include NUL and values above 0x7F.
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>(i * 31));
  for (const std::string& plain : {std::string(), std::string("eyJ0eXAi.x-_ñ/+="), binary}) {
    const auto stored = protect_secret(plain);
    ASSERT_TRUE(stored) << plain.size();
    if (is_windows()) {
      // "dpapi:" and standard Base64 in one line: a JSON string needs no escapes.
      ASSERT_TRUE(stored->starts_with("dpapi:")) << *stored;
      EXPECT_EQ(stored->find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", 6),
                std::string::npos)
          << *stored;
      // Base64 after the 6-character prefix comes in groups of four.
      EXPECT_EQ((stored->size() - 6) % 4, 0u);
      if (!plain.empty()) {
        // The plain text must not show through in the stored form.
        EXPECT_EQ(stored->find(plain), std::string::npos);
      }
    } else {
      EXPECT_EQ(*stored, plain);
    }
    EXPECT_EQ(unprotect_secret(*stored), plain) << plain.size();
  }
}

TEST(Secret, PlainValuesOfOlderFilesAreTakenAsTheyAre) {
  for (const std::string& plain : {std::string(), std::string("M.C123_abc"), std::string("dpap")})
    EXPECT_EQ(unprotect_secret(plain), plain);
}

}  // namespace
}  // namespace corvind::platform
