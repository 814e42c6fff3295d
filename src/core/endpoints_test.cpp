/*
 * Checks the built-in defaults, that an override replaces only the keys it names, and that
 * mistyped overrides and unreadable files fail with texts naming the key or path.
 */
#include "core/endpoints.h"

#include <gtest/gtest.h>

namespace corvind {
namespace {

TEST(Endpoints, DefaultsHoldTheStatedLengths) {
  const Endpoints e = default_endpoints();
  // Fixed sizes make an accidental edit to these built-in values fail here.
  EXPECT_EQ(e.site_name.size(), 22u);
  EXPECT_EQ(e.xbox_relying_party.size(), 24u);
  EXPECT_EQ(e.minecraft_relying_party.size(), 31u);
  EXPECT_EQ(e.application_id.size(), 36u);
  EXPECT_EQ(e.fabric_maven.back(), '/');
  EXPECT_NE(e.asset_service.find(".invalid"), std::string::npos);
}

TEST(Endpoints, OverrideReplacesOnlyGivenKeys) {
  auto e = endpoints_from_json(R"({"asset_host": "http://127.0.0.1:1/a"})", default_endpoints());
  ASSERT_TRUE(e.has_value()) << e.error();
  EXPECT_EQ(e->asset_host, "http://127.0.0.1:1/a");
  EXPECT_EQ(e->xsts, default_endpoints().xsts);
}

TEST(Endpoints, MistypedOverridesStop) {
  // In order: a misspelled key, a number where a string is needed, truncated JSON, and a top level
  // that is not an object.
  for (const char* text : {R"({"asset_hots": "x"})", R"({"asset_host": 1})", "[", "[]"}) {
    auto e = endpoints_from_json(text, default_endpoints());
    EXPECT_FALSE(e.has_value()) << text;
  }
  auto unknown = endpoints_from_json(R"({"asset_hots": "x"})", default_endpoints());
  EXPECT_NE(unknown.error().find("asset_hots"), std::string::npos);
  // A missing file must fail with its path in the text.
  auto missing = endpoints_from_file("/nonexistent/endpoints.json", default_endpoints());
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("/nonexistent/endpoints.json"), std::string::npos);
}

}  // namespace
}  // namespace corvind
