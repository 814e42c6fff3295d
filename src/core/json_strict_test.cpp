/*
 * Checks the strict JSON reader against fixed inputs: what it keeps from the text, the exact error
 * texts with their line and column, how escapes and out-of-range numbers come out, the nesting
 * limit, and the serde-style value descriptions. Each test calls parse on a literal and inspects
 * the resulting Node tree or its error string, and some pass nodes on to number_error,
 * invalid_type or describe.
 */
#include "core/json_strict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corvind::json {
namespace {

// The key "b" occurs twice with different kinds, so members must keep both in input order while
// find returns the first; the last array item is the largest 64-bit unsigned value, which must
// stay Unsigned rather than become Float.
TEST(StrictJson, KeepsOrderRepeatsAndNumberKinds) {
  auto n =
      parse(R"( {"b": 1, "a": -2, "b": 1.5, "s": "é", "l": [true, null, 18446744073709551615]} )");
  ASSERT_TRUE(n.has_value()) << n.error();
  ASSERT_EQ(n->members.size(), 5u);
  EXPECT_EQ(n->members[0].first, "b");
  EXPECT_EQ(n->members[0].second.kind, Node::Unsigned);
  EXPECT_EQ(n->members[1].second.kind, Node::Negative);
  EXPECT_EQ(n->members[2].second.kind, Node::Float);
  EXPECT_EQ(n->find("b")->unsigned_value, 1u);  // the first occurrence
  EXPECT_EQ(n->find("s")->text, "é");
  EXPECT_EQ(n->find("l")->items[2].unsigned_value, 18446744073709551615ull);
}

TEST(StrictJson, ErrorsSayWhatWasWrongAndWhere) {
  using namespace std::string_literals;
  // The texts are std::string so that cases built with the s suffix keep their embedded NUL bytes;
  // a plain const char* would end at the first NUL.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
      {"{\n  \"a\": 1\n} x", "trailing characters at line 3 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\"a\": \"\xff\"}", "invalid unicode code point at line 1 column 8"},
      {"", "EOF while parsing a value at line 1 column 0"},
      // A NUL byte is trailing text like any other, wherever the value ends.
      {"{}\0x"s, "trailing characters at line 1 column 3"},
      {"{\"ram_mb\": 1}\n\0"s, "trailing characters at line 2 column 1"},
      {"12\0"s, "trailing characters at line 1 column 3"},
      {"[\0]"s, "expected value at line 1 column 2"},
      {"\"a\0\""s,
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      // What broke, never the bytes around it: an answer can carry a token.
      {"{\"access_token\": \"eyJ0secret", "EOF while parsing a string at line 1 column 28"},
      {"{\"access_token\": eyJ0secret}", "expected value at line 1 column 18"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"nul!", "expected ident at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,", "EOF while parsing a list at line 1 column 3"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\u12x4\"", "invalid escape at line 1 column 6"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
  };
  // Columns count from 1 at the offending byte, e.g. in {"a": 1,} the closing brace is byte 9; the
  // empty input reports column 0 because no byte was read.
  for (const auto& c : cases) {
    auto n = parse(c.text);
    ASSERT_FALSE(n.has_value()) << c.text;
    EXPECT_EQ(n.error(), c.error) << c.text;
  }
}

TEST(StrictJson, ReadsEscapesAndKeepsEscapedNulInTheText) {
  auto n = parse(R"(["\"\\\/\b\f\n\r\t", "\u00e9\ud83d\ude00", "a\u0000b"])");
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(n->items[0].text, "\"\\/\b\f\n\r\t");
  EXPECT_EQ(n->items[1].text, "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(n->items[2].text, std::string("a\0b", 3));
}

// Numbers too large for a double parse without error and remember where they end; the error
// appears only when number_error or invalid_type looks at them. In {"skip": [1e999 the number ends
// at column 15. 18446744073709551616 is one past the largest uint64 and -9223372036854775809 one
// below INT64_MIN, so both become Float, while INT64_MIN itself stays Negative.
TEST(StrictJson, NumbersBeyondTheDoubleRangeFailOnlyWhenRead) {
  auto n = parse(
      "{\"skip\": [1e999, -1e400], \"tiny\": 1e-400, \"big\": 18446744073709551616,\n"
      " \"min\": -9223372036854775808, \"below\": -9223372036854775809}");
  ASSERT_TRUE(n) << n.error();
  const Node& skip = *n->find("skip");
  EXPECT_EQ(number_error(skip.items[0]), "number out of range at line 1 column 15");
  EXPECT_EQ(invalid_type(skip.items[0], "u32"), "number out of range at line 1 column 15");
  EXPECT_EQ(skip.items[1].float_value, -HUGE_VAL);
  EXPECT_EQ(n->find("tiny")->kind, Node::Float);  // below the range: zero, as any reader has it
  EXPECT_EQ(number_error(*n->find("tiny")), "");
  EXPECT_EQ(n->find("big")->kind, Node::Float);
  EXPECT_EQ(n->find("min")->negative_value, INT64_MIN);
  EXPECT_EQ(n->find("below")->kind, Node::Float);
  EXPECT_EQ(invalid_type(*n->find("big"), "u32"),
            "invalid type: floating point `18446744073709551616.0`, expected u32");
}

// The 129th open bracket passes the limit, so 128 levels still parse and the error points at
// column 129.
TEST(StrictJson, RefusesNestingWithoutEnd) {
  const std::string deep(100000, '[');
  auto n = parse(deep);
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error(), "recursion limit exceeded at line 1 column 129");
  EXPECT_TRUE(parse(std::string(128, '[') + std::string(128, ']')).has_value());
}

TEST(StrictJson, DescribesValuesAsSerdeDoes) {
  EXPECT_EQ(describe(*parse("\"x\"")), "string \"x\"");
  EXPECT_EQ(describe(*parse("5")), "integer `5`");
  EXPECT_EQ(describe(*parse("-5")), "integer `-5`");
  // A number written with a fraction stays floating point even when its value is whole.
  EXPECT_EQ(describe(*parse("4096.0")), "floating point `4096.0`");
  EXPECT_EQ(describe(*parse("1.5")), "floating point `1.5`");
  EXPECT_EQ(describe(*parse("true")), "boolean `true`");
  EXPECT_EQ(describe(*parse("null")), "null");
  EXPECT_EQ(describe(*parse("[]")), "sequence");
  EXPECT_EQ(describe(*parse("{}")), "map");
}

}  // namespace
}  // namespace corvind::json
