// The MD5 behind offline identities against OpenSSL's, which the Linux build
// links and the Windows build does not; the code under test is the same on both.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string>

#include "auth/offline.h"

namespace corvind::auth {
namespace {

// Every length over three blocks, so that each padding case (one block, the
// extra block, a multi-block message) is covered.
TEST(Md5, MatchesOpenSslAtEveryLength) {
  std::string text;
  for (int n = 0; n <= 200; ++n) {
    unsigned char want[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(EVP_Digest(text.data(), text.size(), want, &len, EVP_md5(), nullptr), 1);
    std::array<std::uint8_t, 16> expected{};
    std::copy(want, want + 16, expected.begin());
    EXPECT_EQ(md5(text), expected) << "length " << n;
    text.push_back(static_cast<char>((n * 37 + 11) & 0xff));
  }
}

}  // namespace
}  // namespace corvind::auth
