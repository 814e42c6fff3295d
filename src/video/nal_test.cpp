/*
 * Checks the Annex B splitting three ways: handmade streams run through split and compared unit by
 * unit, find_start_code compared against a plain zero-counting rule over thousands of random short
 * buffers at every start offset, and the embedded background stream walked unit by unit for its
 * start codes, unit types and coverage.
 */
#include "video/nal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "video/stream.h"

namespace corvind::video {
namespace {

using Unit = std::vector<std::uint8_t>;

// Calls next_nal_unit until it returns none, which also covers an empty stream or one without a
// start code, and copies each unit out of the stream's span so that results compare by value.
std::vector<Unit> split(const std::vector<std::uint8_t>& stream) {
  std::vector<Unit> units;
  std::size_t cursor = 0;
  while (const auto unit = next_nal_unit(stream, &cursor))
    units.emplace_back(unit->begin(), unit->end());
  return units;
}

TEST(NalSplitting, HandmadeStreams) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::vector<Unit> units;
  };
  const Case cases[] = {
      {"four-byte first code loses its first zero; a unit before a four-byte code keeps that zero",
       {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB, 0, 0, 0, 1, 0x65, 0xCC, 0xDD},
       {{0, 0, 1, 0x67, 0xAA}, {0, 0, 1, 0x68, 0xBB, 0}, {0, 0, 1, 0x65, 0xCC, 0xDD}}},
      {"three-byte codes only; the last unit runs to the last byte",
       {0, 0, 1, 0x09, 0, 0, 1, 0x41, 0x00, 0x02, 0x00},
       {{0, 0, 1, 0x09}, {0, 0, 1, 0x41, 0x00, 0x02, 0x00}}},
      {"bytes before the first start code are not a unit",
       {0x12, 0x34, 0, 1, 0, 0, 1, 0x06, 0x05},
       {{0, 0, 1, 0x06, 0x05}}},
      {"more than three zeros: the code starts two bytes before the 1",
       {0, 0, 0, 0, 0, 1, 0x67},
       {{0, 0, 1, 0x67}}},
      {"a single unit with nothing after its code", {0, 0, 1}, {{0, 0, 1}}},
      {"a 1 after a single zero, or after zeros broken by another byte, starts nothing",
       {0, 1, 0, 2, 0, 1, 0, 0, 1, 0x41, 0, 1, 0, 0, 7, 0, 1},
       {{0, 0, 1, 0x41, 0, 1, 0, 0, 7, 0, 1}}},
      {"no start code at all", {0, 1, 0, 1, 0x67, 0, 0}, {}},
      {"empty stream", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.stream), c.units) << c.what;
}

// The rule as written: count consecutive zeros from `from`; a 1 after two or
// more of them starts a code two bytes before it.
std::optional<std::size_t> counting_zeros(const std::vector<std::uint8_t>& bytes,
                                          std::size_t from) {
  int zeros = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    // The 1 is tested before the zero count is updated, so it is judged by the zeros before it:
    // for 0 0 1, i = 2 sees zeros = 2 and returns 0.
    if (bytes[i] == 1 && zeros >= 2) return i - 2;
    zeros = bytes[i] == 0 ? zeros + 1 : 0;
  }
  return std::nullopt;
}

TEST(NalSplitting, StartCodesAreFoundAsByCountingZeros) {
  std::uint32_t seed = 12345;
  // A fixed-seed linear congruential generator keeps every run identical, and only its upper bits
  // are used.
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int n = 0; n < 3000; ++n) {
    std::vector<std::uint8_t> bytes(next() % 24);
    // Values 0 to 5 are capped at 2, so 0 and 1 each come one time in six and 2 comes the rest of
    // the time.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(std::min(next() % 6, 2u));  // 0 most
    // Offsets up to one past the end are tried, where both functions must give none.
    for (std::size_t from = 0; from <= bytes.size() + 1; ++from) {
      ASSERT_EQ(find_start_code(bytes, from), counting_zeros(bytes, from))
          << "stream " << n << ", from " << from;
    }
  }
}

TEST(NalSplitting, EmbeddedStreamHoldsOneCycleOfPictures) {
  const Bytes stream = background_stream();
  std::size_t cursor = 0;
  std::vector<int> types;
  int short_codes = 0;
  std::size_t last_end = 0;
  while (const auto unit = next_nal_unit(stream, &cursor)) {
    ASSERT_GE(unit->size(), 4u);
    EXPECT_EQ((*unit)[0], 0);
    EXPECT_EQ((*unit)[1], 0);
    EXPECT_EQ((*unit)[2], 1);
    const std::size_t at = static_cast<std::size_t>(unit->data() - stream.data());
    if (at == 0 || stream[at - 1] != 0) ++short_codes;
    types.push_back((*unit)[3] & 0x1F);
    last_end = at + unit->size();
  }
  EXPECT_EQ(last_end, stream.size());
  // With 240 pictures in the stream, 243 is the three leading units plus one unit per picture.
  ASSERT_EQ(types.size(), 243u);  // SPS, PPS, SEI, then one slice per picture
  EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 4), (std::vector<int>{7, 8, 6, 5}));
  for (std::size_t i = 4; i < types.size(); ++i) EXPECT_EQ(types[i], 1) << "unit " << i;
  EXPECT_EQ(short_codes, 2);  // the SEI and the IDR picture follow 00 00 01
  EXPECT_EQ(stream[0], 0);    // the first unit starts one byte in
}

}  // namespace
}  // namespace corvind::video
