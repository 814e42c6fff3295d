/*
 * Table-driven checks of rules_allow for 64-bit Windows; each case holds its JSON text and the
 * expected decision, and its description is printed on failure.
 */
#include "game/rules.h"

#include <gtest/gtest.h>

namespace corvind::game {
namespace {

using net::Json;

// rules is parsed with Json::parse in the test body, so each case must hold valid JSON.
struct RulesCase {
  const char* what;
  const char* rules;  // JSON
  bool allowed;
};

class RulesAllow : public ::testing::TestWithParam<RulesCase> {};

TEST_P(RulesAllow, DecidesForWindowsX64) {
  EXPECT_EQ(rules_allow(Json::parse(GetParam().rules)), GetParam().allowed) << GetParam().what;
}

// Null and non-array rules allow, while an array allows only when its last applying rule has the
// exact action "allow", so "[]" denies. A rule applies unless it has a "features" key or an os
// whose string name is not "windows" or whose string arch is "x86". A bare number applies and,
// having no action, denies.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesAllow,
    ::testing::Values(
        RulesCase{"no rules", "null", true},
        RulesCase{"rules not an array", R"({"action":"disallow"})", true},
        RulesCase{"empty array: nothing applies", "[]", false},
        RulesCase{"plain allow", R"([{"action":"allow"}])", true},
        RulesCase{"last applying rule wins",
                  R"([{"action":"allow"},{"action":"deny","os":{"name":"windows"}}])", false},
        RulesCase{"disallow for another system does not apply",
                  R"([{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}])", true},
        RulesCase{"allow for another system only", R"([{"action":"allow","os":{"name":"linux"}}])",
                  false},
        RulesCase{"name compared exactly", R"([{"action":"allow","os":{"name":"Windows"}}])",
                  false},
        RulesCase{"allow for windows", R"([{"action":"allow","os":{"name":"windows"}}])", true},
        RulesCase{"x86 fails the architecture test", R"([{"action":"allow","os":{"arch":"x86"}}])",
                  false},
        RulesCase{"any other architecture passes",
                  R"([{"action":"allow","os":{"name":"windows","arch":"arm64"}}])", true},
        RulesCase{"non-string name and arch pass",
                  R"([{"action":"allow","os":{"name":1,"arch":2}}])", true},
        RulesCase{"version is not looked at",
                  R"([{"action":"allow","os":{"name":"windows","version":"^10\\."}}])", true},
        RulesCase{"os that is not an object passes", R"([{"action":"allow","os":"linux"}])", true},
        RulesCase{"features rule is skipped",
                  R"([{"action":"allow","features":{"is_demo_user":true}}])", false},
        RulesCase{"features key skips whatever its value",
                  R"([{"action":"allow","features":null}])", false},
        RulesCase{"a non-object element applies and denies", R"([{"action":"allow"},5])", false},
        RulesCase{"action compared exactly", R"([{"action":"Allow"}])", false},
        RulesCase{"missing action denies", R"([{"action":"allow"},{}])", false}));

}  // namespace
}  // namespace corvind::game
