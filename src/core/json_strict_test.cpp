#include "core/json_strict.h"

#include <gtest/gtest.h>

namespace corvind::json {
namespace {

TEST(StrictJson, KeepsOrderRepeatsAndNumberKinds) {
  auto n = parse(R"( {"b": 1, "a": -2, "b": 1.5, "s": "é", "l": [true, null, 18446744073709551615]} )");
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

TEST(StrictJson, ErrorsNameLineAndColumn) {
  const struct {
    const char* text;
    const char* ends_with;
  } cases[] = {
      {"{\"a\": 1,}", "at line 1 column 9"},
      {"{\n  \"a\": 1\n} x", "at line 3 column 3"},
      {"\xEF\xBB\xBF{}", "at line 1 column 1"},
      {"{\"a\": \"\xff\"}", "at line 1 column"},
      {"", "at line 1 column"},
  };
  for (const auto& c : cases) {
    auto n = parse(c.text);
    ASSERT_FALSE(n.has_value()) << c.text;
    EXPECT_NE(n.error().find(c.ends_with), std::string::npos) << n.error();
  }
}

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
  EXPECT_EQ(describe(*parse("4096.0")), "floating point `4096.0`");
  EXPECT_EQ(describe(*parse("1.5")), "floating point `1.5`");
  EXPECT_EQ(describe(*parse("true")), "boolean `true`");
  EXPECT_EQ(describe(*parse("null")), "null");
  EXPECT_EQ(describe(*parse("[]")), "sequence");
  EXPECT_EQ(describe(*parse("{}")), "map");
}

}  // namespace
}  // namespace corvind::json
