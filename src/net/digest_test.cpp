/*
 * Checks the digest functions against fixed expected texts: each kind on one short input, a
 * streamed hasher against the one-shot digest, hex encoding at byte extremes, and case-insensitive
 * matching. An out-of-range kind is expected to give the same text as Sha512.
 */
#include "net/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace corvind::net {
namespace {

TEST(HexDigest, GivesTheStandardDigestsInLowerCase) {
  struct Case {
    HashKind kind;
    std::string hex;
  };
  const Case cases[] = {
      {HashKind::Sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {HashKind::Sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {HashKind::Sha512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3"
       "feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      // A stored value outside the table names the widest digest.
      {static_cast<HashKind>(7),
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3"
       "feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const Case& c : cases) {
    // The kind is printed as a number so a failure shows which case broke.
    EXPECT_EQ(hex_digest(c.kind, "abc"), c.hex) << static_cast<int>(c.kind);
  }
}

TEST(HexDigest, StreamedPiecesGiveTheWholeDigest) {
  std::string bytes;
  // i * 7 wraps into char, so the 100000 bytes cycle through many different values.
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(i * 7));
  for (HashKind kind : {HashKind::Sha1, HashKind::Sha256, HashKind::Sha512}) {
    Hasher hasher(kind);
    // Uneven pieces, an empty one among them, as a network body arrives.
    hasher.update(std::string_view(bytes).substr(0, 1));
    hasher.update({});
    hasher.update(std::string_view(bytes).substr(1, 4095));
    hasher.update(std::string_view(bytes).substr(4096));
    EXPECT_EQ(hasher.hex_final(), hex_digest(kind, bytes));
  }
}

TEST(HexEncode, WritesTwoLowerCaseDigitsPerByte) {
  // Explicit lengths keep the NUL byte; 0x00 checks that a leading zero digit is written.
  EXPECT_EQ(hex_encode(std::string("\x0F\xA0", 2)), "0fa0");
  EXPECT_EQ(hex_encode(std::string("\x00\xFF", 2)), "00ff");
  EXPECT_EQ(hex_encode(""), "");
}

TEST(DigestMatches, IgnoresLetterCaseButNotLength) {
  struct Case {
    std::string expected;
    bool matches;
  };
  // Cases change letter case, one digit, and length either way, down to empty.
  const std::string computed = "0fa0be";
  const Case cases[] = {
      {"0fa0be", true},
      {"0FA0BE", true},
      {"0fA0bE", true},
      {"0fa0bf", false},
      {"0fa0b", false},
      {"0fa0be0", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(digest_matches(computed, c.expected), c.matches) << c.expected;
}

}  // namespace
}  // namespace corvind::net
