// The one way our code includes toml++ (third_party/tomlplusplus): the library
// is configured here, before its header is read, so that a check inside it
// that some input makes fail ends the parse with an error in every build.
// Left to itself, toml++ aborts on such a check (assert), and with NDEBUG it
// turns most of them into assumptions the optimiser builds on: undefined
// behaviour on bytes that a pack's host serves. Here the check throws
// TomlCheckFailed, which the document readers (formats.cpp) turn into a
// refused document.
//
// Include this header instead of <toml.hpp>, and before anything else that
// includes toml++.
#pragma once

#include <stdexcept>

#ifdef TOMLPLUSPLUS_HPP
#error "toml++ was included before pack/toml_library.h configured it"
#endif

namespace corvind::pack {

// What a failed internal check of toml++ throws.
struct TomlCheckFailed : std::logic_error {
  TomlCheckFailed() : std::logic_error("invalid TOML document") {}
};

[[noreturn]] inline void toml_check_failed() {
  throw TomlCheckFailed();
}

}  // namespace corvind::pack

// TOML_ASSERT and TOML_ASSERT_ASSUME (which falls back on TOML_ASSERT, and on
// TOML_ASSUME with NDEBUG) are the library's checks; TOML_UNREACHABLE marks
// places it believes no input reaches. All of them become the same throw.
#define TOML_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::corvind::pack::toml_check_failed())
#define TOML_ASSERT_ASSUME(expr) TOML_ASSERT(expr)
#define TOML_ASSUME(expr) TOML_ASSERT(expr)
#define TOML_UNREACHABLE ::corvind::pack::toml_check_failed()
// The readers catch the library's parse_error; a build without exceptions
// would report through another type.
#define TOML_EXCEPTIONS 1

#include <toml.hpp>
