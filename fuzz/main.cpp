// libFuzzer entry point of one target, chosen at build time (CORVIND_FUZZ_TARGET).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "targets.h"

namespace {

// Found once, at the first input, and kept in a function-local static; an unknown name aborts
// before any input is checked.
const corvind::fuzz::Target& chosen() {
  static const corvind::fuzz::Target* target = corvind::fuzz::find_target(CORVIND_FUZZ_TARGET);
  if (!target) {
    std::fprintf(stderr, "no fuzz target named %s\n", CORVIND_FUZZ_TARGET);
    std::abort();
  }
  return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string violation =
      chosen().run(std::string_view(reinterpret_cast<const char*>(data), size));
  // Any violation text aborts, so libFuzzer saves the input as a crash.
  if (!violation.empty()) {
    std::fprintf(stderr, "%s: %s\n", chosen().name, violation.c_str());
    std::abort();
  }
  return 0;
}
