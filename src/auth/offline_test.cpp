/*
 * Checks offline_uuid against fixed ids and against the version 3 and variant marks over many
 * names, and checks md5 against the RFC 1321 suite; hex turns a digest into lower-case text so it
 * can be compared with the suite's strings.
 */
#include "auth/offline.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace corvind::auth {
namespace {

// Each byte becomes two digits, high nibble first: 0xd4 gives kHex[13] = 'd' then kHex[4] = '4',
// so the 16 bytes make 32 characters.
std::string hex(const std::array<std::uint8_t, 16>& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : d) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

TEST(OfflineUuid, KnownNames) {
  struct Case {
    std::string name;
    const char* uuid;
  };
  // The prefix is 14 bytes, so 41 x's make 55 bytes; with the 0x80 pad byte and the 8-byte length
  // that fills exactly one 64-byte block, while 56 bytes push the length into a second block.
  const Case cases[] = {
      {"abc", "3d5cec06bd1531fa982f5dac8c06f1c7"},
      {"Abc", "54a8b895ce633284badf897d0c69d615"},  // letter case matters
      {"Notch", "b50ad385829d3141a2167e7d7539ba7f"},
      {"\xc3\x91"
       "and\xc3\xba",
       "e84d4d3b134e3567b164fe027678edc8"},  // UTF-8 bytes as they are
      // "OfflinePlayer:" + name of 55, 56, 63 and 64 bytes: around the point
      // where the length no longer fits the last block.
      {std::string(41, 'x'), "ea324273e44938e99d5ad628b94f2f88"},
      {std::string(42, 'x'), "d493e6a4683a3ec4903b390560948877"},
      {std::string(49, 'x'), "cf5582e1f6d23518b3888d55dda32114"},
      {std::string(50, 'x'), "a0de1058ae1b305a99dd9b8901d23002"},
  };
  for (const auto& c : cases) EXPECT_EQ(offline_uuid(c.name), c.uuid) << c.name;
}

// Names run p0, p7919, p15838 and so on; character 12 is the high digit of byte 6, which carries
// the version, and character 16 the high digit of byte 8, whose top bits 10 allow only 8, 9, a or
// b; the second call shows the id depends on the name alone.
TEST(OfflineUuid, AlwaysMarkedAsVersion3) {
  for (int i = 0; i < 300; ++i) {
    const std::string name = format("p{}", i * 7919);
    const std::string id = offline_uuid(name);
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(id[12], '3') << name;
    EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos) << name;
    EXPECT_EQ(offline_uuid(name), id);
  }
}

TEST(Md5, Rfc1321Suite) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(hex(md5(text)), digest) << text;
}

}  // namespace
}  // namespace corvind::auth
