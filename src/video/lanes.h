// Vector lanes for the video thread's hot loops (see simd.h), for the files
// that hold those loops only: every helper here is inlined into a compiled
// form, and none may be called across files or threads as a function.
#pragma once

#include <cstdint>
#include <cstring>

#include "video/simd.h"

namespace corvind::video {

// Lanes of GCC's vector extension: the baseline form splits the eight-lane
// ones into two SSE2 registers, the AVX2 form keeps them in one. The same
// per-lane float operations either way.
using Floats4 = float __attribute__((vector_size(16)));
using Floats8 = float __attribute__((vector_size(32)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));

template <class V, class T>
CORVIND_HOT V load(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V, class T>
CORVIND_HOT void store(T* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// Bytes to floats. Built lane by lane because GCC turns this form, and not a
// converted byte vector, into one widening load (vpmovzxbd) for AVX2.
CORVIND_HOT Floats8 widen8(const std::uint8_t* p) {
  const Ints8 i = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
  return __builtin_convertvector(i, Floats8);
}

CORVIND_HOT Floats4 widen4(const std::uint8_t* p) {
  const Ints4 i = {p[0], p[1], p[2], p[3]};
  return __builtin_convertvector(i, Floats4);
}

}  // namespace corvind::video
