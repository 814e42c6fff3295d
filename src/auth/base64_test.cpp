#include "auth/base64.h"

#include <gtest/gtest.h>

namespace corvind::auth {
namespace {

TEST(Base64, Decodes) {
  const std::pair<const char*, std::string> cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xfb\xff\xbf"},
      {"AAECAw==", std::string("\0\1\2\3", 4)},
  };
  for (const auto& [text, bytes] : cases) {
    auto got = base64_decode(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, bytes) << text;
  }
}

TEST(Base64, RefusesWhatIsNotCanonical) {
  const char* bad[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zh==",      // unused bits set
      "Zm9=",      // unused bits set
      "Zm9v\n",    // white space
      "Zm 9",      // white space
      "Z===",      // too much padding
      "Zg==Zm9v",  // padding inside
      "Zm-_",      // URL-safe alphabet
      "====",
  };
  for (const char* text : bad) EXPECT_FALSE(base64_decode(text)) << text;
}

}  // namespace
}  // namespace corvind::auth
