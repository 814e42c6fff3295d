/*
 * Checks once, on the first call, whether the processor supports AVX2, and keeps the answer.
 */
#include "video/simd.h"

namespace corvind::video {

bool has_avx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

}  // namespace corvind::video
