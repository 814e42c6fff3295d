// The fuzz targets: one function per reader of outside bytes, each checking the
// properties that must hold for any input. The libFuzzer binaries (main.cpp,
// built by the "fuzz" preset) call one of them per input; the ordinary test
// build replays every committed corpus and regression input through the same
// functions (replay_test.cpp).
//
// A target returns "" when every property held, else what was violated. A
// crash, a sanitizer report or a hang is a failure of its own. Targets keep no
// state between inputs and are called from one thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvind::fuzz {

struct Target {
  const char* name;  // also the folder under fuzz/corpus and fuzz/regressions
  std::string (*run)(std::string_view input);
};

std::span<const Target> targets();

// The target named `name`, or nullptr.
const Target* find_target(std::string_view name);

}  // namespace corvind::fuzz
