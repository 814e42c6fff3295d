#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace corvind::platform {
namespace {

TEST(EnvVar, TellsUnsetFromEmptyAndKeepsUtf8) {
  const std::string name = "CORVIND_TEST_ENV_VAR";
  struct Case {
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {std::nullopt},
      {""},  // set, though empty: "CORVIND_SHOT=" must count as set
      {"C:\\Juegos\\Montaña Ñandú"},
      {std::string(5000, 'x')},  // longer than any first guess of a buffer
  };
  for (const Case& c : cases) {
    set_env_var(name, c.value);
    EXPECT_EQ(env_var(name), c.value) << c.value.value_or("(unset)").substr(0, 40);
  }
  set_env_var(name, std::nullopt);
}

}  // namespace
}  // namespace corvind::platform
