// The libraries opened at their first use rather than when the program starts
// (curl_loader.cpp, crypto_loader.cpp; POSIX only). Without one the program
// cannot do its job: it stops, as the dynamic loader would have stopped it at
// the start.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace corvind::net::loader {

inline void* open_library(const char* file) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::_Exit(127);
  }
  return library;
}

template <typename F>
void find(void* library, const char* file, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function) {
    std::fprintf(stderr, "%s: %s is missing\n", file, name);
    std::_Exit(127);
  }
}

}  // namespace corvind::net::loader
