#include "video/nal.h"

#include <gtest/gtest.h>

#include <vector>

#include "video/stream.h"

namespace corvind::video {
namespace {

using Unit = std::vector<std::uint8_t>;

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
      {"no start code at all", {0, 1, 0, 1, 0x67, 0, 0}, {}},
      {"empty stream", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.stream), c.units) << c.what;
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
  ASSERT_EQ(types.size(), 243u);  // SPS, PPS, SEI, then one slice per picture
  EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 4), (std::vector<int>{7, 8, 6, 5}));
  for (std::size_t i = 4; i < types.size(); ++i) EXPECT_EQ(types[i], 1) << "unit " << i;
  EXPECT_EQ(short_codes, 2);  // the SEI and the IDR picture follow 00 00 01
  EXPECT_EQ(stream[0], 0);    // the first unit starts one byte in
}

}  // namespace
}  // namespace corvind::video
